// movie_bench.cpp - drawing a movie: one picture of a 640 x 360 movie drawn
// into its fitted place in a 640 x 480 window through the media player
// (MovieDraw: the player's own drawing into a texture, copied to the window)
// against uploading a 640 x 360 RGBA picture with glTexSubImage2D and drawing
// it as one quad (what showing a picture decoded elsewhere costs at least),
// median of 5 runs of 200 draws; and pictures shown in 3 s of PlayMovie-like
// playback of a 25 frames per second movie (reach: 75).
//
// Runs on the display named by DISPLAY (an X server or Xvfb), or offscreen
// when there is none. The movie is made by ffmpeg in the temporary folder.
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "bench_window.h"
#include "engine/audio/music.h"
#include "engine/gfx/meridian.h"
#include "runtime/files/data_packs.h"

namespace {

constexpr int kDraws = 200;
constexpr int kRuns = 5;
constexpr int32_t kMovieWidth = 640, kMovieHeight = 360;

double DrawMovie(HostMedia movie) {
    double start = ztx_bench::Now();
    for (int i = 0; i < kDraws; ++i) MovieDraw(movie);
    glFinish();
    return (ztx_bench::Now() - start) * 1000.0 / kDraws;
}

double DrawUploaded(GLuint texture, const std::vector<uint8_t>& picture, uint8_t shade) {
    std::vector<uint8_t> pixels = picture;
    double start = ztx_bench::Now();
    for (int i = 0; i < kDraws; ++i) {
        pixels[0] = static_cast<uint8_t>(i + shade);  // a new picture each time
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kMovieWidth, kMovieHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glEnable(GL_TEXTURE_2D);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0), glVertex2f(0, 60);
        glTexCoord2f(1, 0), glVertex2f(640, 60);
        glTexCoord2f(1, 1), glVertex2f(640, 420);
        glTexCoord2f(0, 1), glVertex2f(0, 420);
        glEnd();
        glDisable(GL_TEXTURE_2D);
    }
    glFinish();
    return (ztx_bench::Now() - start) * 1000.0 / kDraws;
}

// Pictures drawn while the movie plays for `seconds`, drawing only new ones.
int PicturesShown(HostMedia movie, double seconds) {
    HostMediaSeekStart(movie);
    HostMediaPlay(movie);
    int shown = 0;
    double until = ztx_bench::Now() + seconds;
    while (ztx_bench::Now() < until) {
        HostMediaPosition(movie);
        if (HostMediaFrameWaiting(movie)) {
            MovieDraw(movie);
            HostSwapBuffers(gMeridian->window);
            ++shown;
        } else {
            HostSleepMs(4);
        }
    }
    HostMediaStop(movie);
    return shown;
}

}  // namespace

int main() {
    const char* tmp = getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    std::string path = folder + "/ztx_movie_bench.mkv";
    std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=s=640x360:r=25:d=6 -c:v mpeg4 -q:v 3 " + path;
    if (std::system(make.c_str()) != 0) {
        fprintf(stderr, "ffmpeg could not make the movie\n");
        return 1;
    }
    ztx_bench::OpenBenchWindow();
    HostSetSwapInterval(0);
    DataPacksCreate();
    printf("video driver            %s\n", HostVideoDriver());
    HostMedia movie = MovieOpen(RtString(path.c_str()));
    if (!movie) {
        fprintf(stderr, "the movie did not open\n");
        return 1;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kMovieWidth, kMovieHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    std::vector<uint8_t> picture(static_cast<size_t>(kMovieWidth) * kMovieHeight * 4, 0x80);
    std::vector<double> player, upload;
    MovieDraw(movie);  // the player's first drawing sets itself up
    for (int r = 0; r < kRuns; ++r) {
        player.push_back(DrawMovie(movie));
        upload.push_back(DrawUploaded(texture, picture, static_cast<uint8_t>(r)));
    }
    double p = ztx_bench::Median(player), u = ztx_bench::Median(upload);
    printf("upload + quad, 640x360  %7.3f ms a picture\n", u);
    printf("MovieDraw, 640x360      %7.3f ms a picture   %5.2fx the upload's time\n", p, p / u);
    int shown = PicturesShown(movie, 3.0);
    printf("3 s of a 25 fps movie   %d pictures shown (reach: 75)\n", shown);
    glDeleteTextures(1, &texture);
    MovieClose(movie);
    DataPacksShutdown();
    GfxShutdown();
    std::remove(path.c_str());
    return 0;
}
