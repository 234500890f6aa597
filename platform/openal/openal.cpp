/*
 * Loads the OpenAL library at run time and routes each audio call through a table of looked-up
 * addresses. Initialisation opens the library, fills the table by name and accepts the result only
 * if each required entry was found; a failure goes through one path that alerts and unbinds. The
 * forwarding functions at the end search the same table on each call, so clearing it turns them
 * all into failure answers at once. Nothing here locks the table, so it may change only while no
 * other thread is making calls.
 */
#include "platform/openal/openal.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/alert.h"
#include "platform/gldisplay.h"

namespace {

// Null while no library is loaded; otherwise the one handle that the unbinding must close.
void* s_library = nullptr;
std::string s_libraryFile = OPENAL_LIBRARY;

// Every name looked up, in lookup order; the program calls the ones marked required, the
// others are bound for completeness and never called.
struct Binding {
  const char* name;
  bool required;
  // Stored untyped because the signatures differ; bound() casts it back to the type its caller
  // names.
  void* function;
};

Binding s_bindings[] = {
    {"alutInit", false, nullptr},           {"alutExit", false, nullptr},
    {"alSourcePause", false, nullptr},      {"alSourcePlay", true, nullptr},
    {"alSourceStop", true, nullptr},        {"alSourceRewind", false, nullptr},
    {"alSourcei", true, nullptr},           {"alSourcefv", false, nullptr},
    {"alSourcef", false, nullptr},          {"alListenerfv", false, nullptr},
    {"alBufferData", true, nullptr},        {"alGenBuffers", true, nullptr},
    {"alDeleteBuffers", true, nullptr},     {"alGenSources", true, nullptr},
    {"alDeleteSources", true, nullptr},     {"alDistanceModel", false, nullptr},
    {"alSourceQueueBuffers", true, nullptr}, {"alSourceUnqueueBuffers", true, nullptr},
    {"alListenerf", false, nullptr},        {"alDopplerVelocity", false, nullptr},
    {"alDopplerFactor", false, nullptr},    {"alIsBuffer", false, nullptr},
    {"alIsSource", false, nullptr},         {"alGetSourcei", true, nullptr},
    {"alGetString", false, nullptr},        {"alGetError", true, nullptr},
    {"alcCreateContext", true, nullptr},    {"alcProcessContext", true, nullptr},
    {"alcMakeContextCurrent", true, nullptr}, {"alcOpenDevice", true, nullptr},
    {"alcGetString", false, nullptr},       {"alcIsExtensionPresent", false, nullptr},
    {"alcGetError", true, nullptr},         {"alcDestroyContext", true, nullptr},
    {"alcCloseDevice", true, nullptr},
};

// The bound function of a name, as the type F.
template <typename F>
F bound(const char* name) {
  // Linear search comparing text, not pointers. A name missing from the table gives null just like
  // an unbound one, so a new forwarding function also needs a row above.
  for (const Binding& binding : s_bindings)
    if (std::string_view(binding.name) == name) return reinterpret_cast<F>(binding.function);
  return nullptr;
}

bool failInit(const std::string& detail) {
  tkGameSpecificDeInitGL();
  const std::string text = "Error opening OpenAL:\n\n" + detail;
  platStopAlert(text.c_str());
  // Needed for both failures: after a failed load it finds no handle to close, while after a
  // missing function it drops the addresses already stored and the open library.
  OpenAL_CFM_DeInit();
  return false;
}

}  // namespace

bool OpenAL_CFM_Init() {
  // A repeated call starts afresh; without this the earlier handle would be overwritten and never
  // closed.
  OpenAL_CFM_DeInit();
  // RTLD_NOW resolves the library's own undefined symbols here, so an unresolvable one fails the
  // load instead of a later call. RTLD_LOCAL keeps its symbols out of the lookup for libraries
  // loaded afterwards.
  s_library = dlopen(s_libraryFile.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (s_library == nullptr)
    return failInit("Please make sure '" + s_libraryFile + "' is installed.");
  for (Binding& binding : s_bindings) binding.function = dlsym(s_library, binding.name);
  // Stops at the first gap in table order: if alSourceStop and alGetError are both missing, the
  // alert names only alSourceStop. Missing optional entries just stay null.
  for (const Binding& binding : s_bindings)
    if (binding.required && binding.function == nullptr)
      return failInit("'" + s_libraryFile + "' lacks the function " + binding.name + ".");
  return true;
}

void OpenAL_CFM_DeInit() {
  // Cleared before the unload, so no entry is left pointing into unmapped code.
  for (Binding& binding : s_bindings) binding.function = nullptr;
  if (s_library != nullptr) dlclose(s_library);
  s_library = nullptr;
}

bool OpenAL_IsBound() { return s_library != nullptr; }

// Affects only the next initialisation; a library already loaded stays bound. The text is copied,
// so the caller's string need not outlive the call.
void OpenAL_SetLibraryForTests(const char* file) { s_libraryFile = file != nullptr ? file : OPENAL_LIBRARY; }

namespace openal {

// Each forwarding function calls its bound function, or answers a failure when it has none.
#define VR2_AL_CALL(name, fallback, ...)                          \
  if (auto function = bound<decltype(&::name)>(#name)) return function(__VA_ARGS__); \
  return fallback

ALCdevice* alcOpenDevice(const ALCchar* name) { VR2_AL_CALL(alcOpenDevice, nullptr, name); }
ALCcontext* alcCreateContext(ALCdevice* device, const ALCint* attributes) {
  VR2_AL_CALL(alcCreateContext, nullptr, device, attributes);
}
ALCboolean alcMakeContextCurrent(ALCcontext* context) { VR2_AL_CALL(alcMakeContextCurrent, ALC_FALSE, context); }
void alcProcessContext(ALCcontext* context) { VR2_AL_CALL(alcProcessContext, void(), context); }
ALCenum alcGetError(ALCdevice* device) { VR2_AL_CALL(alcGetError, ALC_INVALID_DEVICE, device); }
void alcDestroyContext(ALCcontext* context) { VR2_AL_CALL(alcDestroyContext, void(), context); }
ALCboolean alcCloseDevice(ALCdevice* device) { VR2_AL_CALL(alcCloseDevice, ALC_FALSE, device); }
// The fallback is an error code rather than AL_NO_ERROR, so a check after an unbound call sees a
// failure.
ALenum alGetError() { VR2_AL_CALL(alGetError, AL_INVALID_OPERATION); }
void alGenSources(ALsizei count, ALuint* sources) { VR2_AL_CALL(alGenSources, void(), count, sources); }
void alDeleteSources(ALsizei count, const ALuint* sources) { VR2_AL_CALL(alDeleteSources, void(), count, sources); }
void alSourcei(ALuint source, ALenum parameter, ALint value) {
  VR2_AL_CALL(alSourcei, void(), source, parameter, value);
}
// When unbound, value is left unwritten, so a caller that reads it afterwards must have set it
// beforehand.
void alGetSourcei(ALuint source, ALenum parameter, ALint* value) {
  VR2_AL_CALL(alGetSourcei, void(), source, parameter, value);
}
void alSourcePlay(ALuint source) { VR2_AL_CALL(alSourcePlay, void(), source); }
void alSourceStop(ALuint source) { VR2_AL_CALL(alSourceStop, void(), source); }
void alGenBuffers(ALsizei count, ALuint* buffers) { VR2_AL_CALL(alGenBuffers, void(), count, buffers); }
void alDeleteBuffers(ALsizei count, const ALuint* buffers) { VR2_AL_CALL(alDeleteBuffers, void(), count, buffers); }
void alBufferData(ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei frequency) {
  VR2_AL_CALL(alBufferData, void(), buffer, format, data, size, frequency);
}
void alSourceQueueBuffers(ALuint source, ALsizei count, const ALuint* buffers) {
  VR2_AL_CALL(alSourceQueueBuffers, void(), source, count, buffers);
}
void alSourceUnqueueBuffers(ALuint source, ALsizei count, ALuint* buffers) {
  VR2_AL_CALL(alSourceUnqueueBuffers, void(), source, count, buffers);
}

}  // namespace openal
