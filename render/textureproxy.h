#pragma once
// Texture slots of the interface and effects: a `TextureProxy` shows one static texture, the
// resolution of a multi-resolution texture (".MRES") that suits the screen, or an animation
// (`TextureAnim`, ".ANIM") whose frames are textures or cells of a texture atlas. The proxy
// keeps the animation time. ".ANIM" and ".MRES" files are scripts from the data tree, run in
// states without the io library; one that fails to run, or an animation naming a texture that
// cannot be found, fails that load with a trace and leaves the proxy as it was. Frames and
// textures hold registry references while held. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "core/math/vector.h"

class Texture;

class TextureAnim {
 public:
  /// The animation of the script at path, or null when it cannot be run or names a missing
  /// texture (traced).
  static std::unique_ptr<TextureAnim> loadAnimation(const char* path);
  /// Releases every frame's texture.
  ~TextureAnim();
  TextureAnim(const TextureAnim&) = delete;
  TextureAnim& operator=(const TextureAnim&) = delete;

  /// The frame shown at time (seconds); null for an animation without frames.
  Texture* getTexture(float time) const;
  /// The frame's texture, null when index is out of range.
  Texture* getTexture(int index) const;
  int getNumTextures() const { return static_cast<int>(m_frames.size()); }
  /// Texture coordinates of the frame shown at time / of frame index: top-left, top-right,
  /// bottom-right, bottom-left; false (uv untouched) when out of range.
  bool getUV(float time, vector2 uv[4]) const;
  bool getUV(int index, vector2 uv[4]) const;
  /// The frame index at time.
  int frameAt(float time) const;

  float fps = 0.0f;
  int startFrame = 0;
  int loopCount = 0;
  int layoutRows = 1;
  int layoutColumns = 1;

  struct Frame {
    Texture* texture;
    int row;
    int column;
  };
  /// Adds a frame holding one registry reference of texture (taken by the caller).
  void addFrame(Texture* texture, int row, int column) { m_frames.push_back(Frame{texture, row, column}); }

  TextureAnim() = default;

 private:
  std::vector<Frame> m_frames;
};

class TextureProxy {
 public:
  TextureProxy() = default;
  /// Holds texture (one more reference) when not null.
  explicit TextureProxy(Texture* texture);
  TextureProxy(const TextureProxy& other);
  /// Takes the other's texture or animation (shared), time and scale.
  TextureProxy& operator=(const TextureProxy& other);
  ~TextureProxy();

  /// Loads by the extension: ".ANIM" an animation, ".MRES" a multi-resolution texture, any
  /// other a texture of the registry under alias; false, proxy unchanged, when nothing loads.
  bool Load(const char* path, const char* alias);
  /// The texture of the script at path for the game resolution (scale: chosen resolution /
  /// "baseRes"), found under alias without a reference; null without "baseRes" or a usable
  /// "res<number>" entry.
  static Texture* LoadMultiResTexture(const char* path, float& scale, const char* alias);

  /// The texture, else the animation's frame for the time, else null.
  Texture* GetTexture() const;
  const TextureAnim* GetAnimation() const { return m_animation.get(); }
  float GetTime() const { return m_time; }
  float GetResolutionScale() const { return m_scale; }
  void SetTime(float time) { m_time = time; }
  void Update(float dt) { m_time += dt; }
  void TexAnimReset() { m_time = 0.0f; }

  /// The resolution multi-resolution textures are chosen for (default 1024).
  static void SetGameRes(int resolution) { s_gameRes = resolution; }
  static int GetGameRes() { return s_gameRes; }

 private:
  void adopt(Texture* texture);
  void takeAnimation(std::shared_ptr<TextureAnim> animation);
  void releaseTexture();

  Texture* m_texture = nullptr;
  std::shared_ptr<TextureAnim> m_animation;
  float m_time = 0.0f;
  float m_scale = 1.0f;
  static int s_gameRes;
};
