// The audio device as SDL2_mixer shares it: the ambient player and the effect player each hold one,
// and the device stays open while either does (SDL counts the subsystem, the mixer its openings).
#pragma once

namespace velmora {

class MixerDevice {
public:
    MixerDevice();
    ~MixerDevice();
    MixerDevice(const MixerDevice&) = delete;
    MixerDevice& operator=(const MixerDevice&) = delete;

    // False without an audio device (no sound server, a headless machine): the holder stays silent.
    bool open() const { return device_; }

private:
    bool device_ = false;
    bool subsystem_ = false;
};

}  // namespace velmora
