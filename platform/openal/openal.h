#pragma once
// OpenAL, bound at run time. The program never links the library: OpenAL_CFM_Init loads
// "libopenal.so.1" and looks its functions up by name, and the rest of the program calls the
// forwarding functions below, which bear OpenAL's names and arguments. A forwarding function
// whose library function is not bound never calls through: it answers a failure (a null
// handle, AL_FALSE, an error code, nothing written).
//
// Init and DeInit run on the main thread before any sound thread starts and after all have
// ended; in between the pointers are only read, from any thread.

#include <AL/al.h>
#include <AL/alc.h>

/// Loads the library and binds its functions. Without the library, or when one of the
/// functions the program calls is missing, it shows a stop alert naming what is missing and
/// answers false (nothing stays bound); true otherwise.
bool OpenAL_CFM_Init();
/// Forgets every bound function and unloads the library; safe to call again.
void OpenAL_CFM_DeInit();
/// Whether OpenAL is bound.
bool OpenAL_IsBound();

/// The library file OpenAL_CFM_Init loads.
inline constexpr const char* OPENAL_LIBRARY = "libopenal.so.1";

/// Test seam: the library file the next OpenAL_CFM_Init loads (null: OPENAL_LIBRARY again).
void OpenAL_SetLibraryForTests(const char* file);

namespace openal {

ALCdevice* alcOpenDevice(const ALCchar* name);
ALCcontext* alcCreateContext(ALCdevice* device, const ALCint* attributes);
ALCboolean alcMakeContextCurrent(ALCcontext* context);
void alcProcessContext(ALCcontext* context);
ALCenum alcGetError(ALCdevice* device);
void alcDestroyContext(ALCcontext* context);
ALCboolean alcCloseDevice(ALCdevice* device);
ALenum alGetError();
void alGenSources(ALsizei count, ALuint* sources);
void alDeleteSources(ALsizei count, const ALuint* sources);
void alSourcei(ALuint source, ALenum parameter, ALint value);
void alGetSourcei(ALuint source, ALenum parameter, ALint* value);
void alSourcePlay(ALuint source);
void alSourceStop(ALuint source);
void alGenBuffers(ALsizei count, ALuint* buffers);
void alDeleteBuffers(ALsizei count, const ALuint* buffers);
void alBufferData(ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei frequency);
void alSourceQueueBuffers(ALuint source, ALsizei count, const ALuint* buffers);
void alSourceUnqueueBuffers(ALuint source, ALsizei count, ALuint* buffers);

}  // namespace openal
