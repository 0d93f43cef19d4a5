// A moving plasma from three sine waves over the window's pixels.
uniform float time;
void main() {
    vec2 p = gl_FragCoord.xy / 40.0;
    float v = sin(p.x + time) + sin(p.y * 1.3 - time * 0.7) + sin((p.x + p.y) * 0.7 + time * 1.3);
    gl_FragColor = vec4(0.5 + 0.4 * sin(v * 1.6), 0.3 + 0.3 * sin(v * 1.6 + 2.1), 0.5 + 0.4 * sin(v * 1.6 + 4.2), 1.0);
}
