#include "platform/mixer_device.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

namespace velmora {

MixerDevice::MixerDevice() {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        subsystem_ = true;
    }
    // Every holder asks for the same format: a second opening with the same one only counts, while
    // another format would close the device under the first holder's playing channels.
    device_ = Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) == 0;
}

MixerDevice::~MixerDevice() {
    if (device_) Mix_CloseAudio();
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace velmora
