// The sprite's picture in one warm tone; "warmth" 0 is plain grey.
uniform sampler2D image;
uniform float warmth;
void main() {
    vec4 c = texture2D(image, gl_TexCoord[0].st);
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    vec3 tone = mix(vec3(1.0), vec3(1.15, 0.95, 0.6), warmth);
    gl_FragColor = vec4(min(grey * tone, vec3(1.0)), c.a * gl_Color.a);
}
