// Pictures decoded in the background and the mipmaps made on the CPU: what the start relies on to
// show its first screen without decoding on the frame thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "kit/texture.hpp"

using namespace kit;

namespace {

namespace fs = std::filesystem;

Image solid(int w, int h, std::uint8_t r, std::uint8_t a) {
    Image img;
    img.width = w, img.height = h;
    img.rgba.resize(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < img.rgba.size(); i += 4) img.rgba[i] = r, img.rgba[i + 3] = a;
    return img;
}

struct Folder {
    fs::path dir = fs::temp_directory_path() / ("velmora-texture-" + std::to_string(std::random_device{}()));
    Folder() { fs::create_directories(dir / "art"); }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

}  // namespace

TEST(PictureDecoder, TheCacheWaitsForAStartedPictureAndHandsOverTheUnaskedOnesAsTextures) {
    Folder f;
    ASSERT_TRUE(solid(40, 20, 255, 255).save_png((f.dir / "art/a.png").string()));
    ASSERT_TRUE(solid(8, 8, 0, 128).save_png((f.dir / "art/b.png").string()));
    TextureCache cache(f.dir.string());
    cache.set_decoder(std::make_shared<PictureDecoder>(2));
    cache.prefetch("art/a.png", true);
    cache.prefetch("art/b.png");
    cache.prefetch("art/missing.png");

    auto a = cache.get("art/a.png", true);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width(), 40);
    EXPECT_TRUE(a->has_alpha()) << "made with its alpha, as the prefetch asked";
    EXPECT_EQ(a->gpu()->mipmaps().size(), 5u) << "20 x 10, 10 x 5, 5 x 2, 2 x 1 and 1 x 1";
    EXPECT_FALSE(cache.get("art/missing.png")) << "a file that cannot be decoded gives nothing";
    auto copy = cache.image("art/b.png");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->width, 8);

    // What nobody asked for arrives as a texture at the next collection, and the cache keeps it.
    std::vector<std::shared_ptr<Texture>> made = cache.collect();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->width(), 8);
    EXPECT_EQ(cache.get("art/b.png"), made[0]);
    EXPECT_EQ(cache.get("art/a.png", true), a) << "asked for before, not read again";
    EXPECT_TRUE(cache.collect().empty());
}

TEST(PictureDecoder, MipmapsAverageTwoByTwoPremultipliedTexelsAndRepeatAnOddEdge) {
    Image img;
    img.width = 3, img.height = 2;
    // Premultiplied red: 255 opaque, then half-transparent red (128 after premultiplying), then clear.
    img.rgba = {255, 0, 0, 255, 255, 0, 0, 128, 0, 0, 0, 0, 255, 0, 0, 255, 255, 0, 0, 128, 0, 0, 0, 0};
    GpuTexture t(3, 2, false);
    t.write(0, 0, 3, 2, img.rgba.data(), 3 * 4);
    t.make_mipmaps();
    ASSERT_EQ(t.mipmaps().size(), 1u) << "3 x 2 halves to 1 x 1 at once";
    const auto& level = t.mipmaps()[0];
    EXPECT_EQ(level[0], (255 + 128 + 255 + 128 + 2) / 4)
        << "the transparent texel's colour does not bleed in";
    EXPECT_EQ(level[3], (255 + 128 + 255 + 128 + 2) / 4);
    t.mark_uploaded();
    EXPECT_TRUE(t.mipmaps().empty()) << "dropped with the pixels once on the GPU";
}
