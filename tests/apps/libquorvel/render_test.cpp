#include <gtest/gtest.h>

#include <epoxy/gl.h>
#include <SDL.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/quorvel/StartDocument.h"
#include "host/autoplay/HostSession.h"
#include "quorvel/quorvel.h"
#include "tests/support/GlTestContext.h"

namespace {

constexpr int kWidth = 400, kHeight = 300;
constexpr double kFrame = 1.0 / 60;

struct Rgb {
  float r, g, b;
};

// A host's own render target: a framebuffer object over a colour and a depth buffer, as a
// mobile host draws the game into a texture it shows in its own view.
class HostSurface {
 public:
  HostSurface() {
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(2, buffers_);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers_[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers_[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers_[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers_[1]);
  }
  ~HostSurface() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(2, buffers_);
  }
  bool Complete() const { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }
  GLuint Id() const { return fbo_; }
  // (x, y) from the bottom left, as GL counts.
  Rgb At(int x, int y) const {
    unsigned char p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return Rgb{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  }

 private:
  GLuint fbo_ = 0;
  GLuint buffers_[2] = {};
};

void Collect(const char* text, void* user) {
  static_cast<std::vector<std::string>*>(user)->push_back(Quorvel::Autoplay::HostSession::ActionOf(text));
}

class LibraryRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    window = testsupport::OpenHiddenGlWindow(64, 64, why);
    if (!window) GTEST_SKIP() << why;
    ASSERT_EQ(quorvel_create(nullptr, &game), QUORVEL_OK) << quorvel_last_error();
    ASSERT_EQ(quorvel_set_callbacks(game, Collect, nullptr, &actions), QUORVEL_OK);
  }
  void TearDown() override {
    if (game.index1 != 0) {
      EXPECT_EQ(quorvel_destroy(game), QUORVEL_OK) << quorvel_last_error();
    }
    window.reset();
  }
  // Steps until a round's objects have landed; the content loads on worker threads meanwhile.
  void StartLevel() {
    std::string level, reason;
    ASSERT_TRUE(quorvel_app::ReadStartDocument(std::string(QUORVEL_SOURCE_DIR) + "/examples/counting_pk_factory.json",
                                               level, reason))
        << reason;
    ASSERT_EQ(quorvel_deliver_message(game, R"({"action":"flutter-ready"})"), QUORVEL_OK);
    const std::string start = Quorvel::Autoplay::HostSession::StartMessage(
        Quorvel::Autoplay::HostSession::kEngineType, level, Quorvel::Autoplay::HostSession::DefaultContentDir());
    ASSERT_EQ(quorvel_deliver_message(game, start.c_str()), QUORVEL_OK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int frame = 0; !(frame % 10 == 0 && RoundStarted()); ++frame) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the level did not start";
      ASSERT_EQ(quorvel_step(game, kFrame), QUORVEL_OK) << quorvel_last_error();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The level opens on the mascot; then the camera is back at the framing and the round's
    // objects have landed.
    for (int i = 0; i < 420; ++i) ASSERT_EQ(quorvel_step(game, kFrame), QUORVEL_OK);
  }
  // The first picture with the grey floor under the middle of the view: the level is up.
  bool RoundStarted() {
    HostSurface probe;
    if (quorvel_render(game, kWidth, kHeight) != QUORVEL_OK) return false;
    const Rgb c = probe.At(kWidth / 2, kHeight / 3);
    return std::abs(c.r - c.b) < 0.06f && c.r > 0.3f;
  }

  std::unique_ptr<platform::Window> window;
  quorvel_game game = QUORVEL_NULL_GAME;
  std::vector<std::string> actions;
};

TEST_F(LibraryRenderTest, DrawsTheRunningLevelIntoTheHostsOwnFramebuffer) {
  StartLevel();
  HostSurface surface;
  ASSERT_TRUE(surface.Complete());
  ASSERT_EQ(quorvel_render(game, kWidth, kHeight), QUORVEL_OK) << quorvel_last_error();
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), surface.Id()) << "the host's binding is left alone";

  // The framed play space fills the picture up to its top corners, no sky, with the grey floor
  // in the middle and the level's blue blocks.
  for (int x : {4, kWidth - 4}) {
    const Rgb top = surface.At(x, kHeight - 4);
    EXPECT_NEAR(top.r, top.b, 0.06f) << "the floor at the top corner " << x;
  }
  const Rgb floor = surface.At(kWidth / 2, kHeight / 3);
  EXPECT_NEAR(floor.r, floor.b, 0.06f);
  EXPECT_GT(floor.r, 0.3f);
  bool blue = false;
  for (int y = 0; y < kHeight && !blue; y += 2)
    for (int x = kWidth / 3; x < 2 * kWidth / 3 && !blue; x += 2) {
      const Rgb c = surface.At(x, y);
      blue = c.b > c.r + 0.35f && c.b > c.g + 0.2f;
    }
  EXPECT_TRUE(blue) << "no block drawn";
}

TEST_F(LibraryRenderTest, RefusesWithoutACurrentContextAndWithBadSizes) {
  EXPECT_EQ(quorvel_render(game, 0, kHeight), QUORVEL_ERROR_ARGUMENT);
  EXPECT_EQ(quorvel_render(game, kWidth, -1), QUORVEL_ERROR_ARGUMENT);
  EXPECT_EQ(quorvel_render(QUORVEL_NULL_GAME, kWidth, kHeight), QUORVEL_ERROR_ARGUMENT);
  SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
  EXPECT_EQ(quorvel_render(game, kWidth, kHeight), QUORVEL_ERROR_RENDER);
  EXPECT_NE(std::string(quorvel_last_error()).find("context"), std::string::npos) << quorvel_last_error();
  EXPECT_EQ(quorvel_release_render(game), QUORVEL_OK) << "nothing to free";
}

}  // namespace
