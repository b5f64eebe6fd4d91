// A small WAV file for the audio tests, written on the spot so the tests need no packaged clip.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace velmora::testing {

// One second of a quiet 440 Hz tone as 16-bit mono PCM.
inline void write_wav(const std::filesystem::path& p) {
    const std::uint32_t rate = 22050, samples = rate;
    std::vector<std::int16_t> pcm(samples);
    for (std::uint32_t i = 0; i < samples; ++i) pcm[i] = static_cast<std::int16_t>((i / 25 % 2) ? 800 : -800);
    auto u32 = [](std::ofstream& o, std::uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& o, std::uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream o(p, std::ios::binary);
    const std::uint32_t data_bytes = samples * 2;
    o.write("RIFF", 4);
    u32(o, 36 + data_bytes);
    o.write("WAVEfmt ", 8);
    u32(o, 16);
    u16(o, 1);
    u16(o, 1);
    u32(o, rate);
    u32(o, rate * 2);
    u16(o, 2);
    u16(o, 16);
    o.write("data", 4);
    u32(o, data_bytes);
    o.write(reinterpret_cast<const char*>(pcm.data()), data_bytes);
}

}  // namespace velmora::testing
