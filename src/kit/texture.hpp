#pragma once
// Images and textures: decoded pictures, GPU textures, the shared atlas for text and small icons,
// and the cache that loads each packaged file once per path.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "kit/geometry.hpp"

struct SDL_Surface;
struct SDL_Thread;

namespace kit {

// A decoded picture in straight-alpha RGBA8, rows top to bottom.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0; }
    static std::optional<Image> load(const std::string& path);  // PNG, JPEG, WebP, SVG (natural size)
    static std::optional<Image> from_surface(SDL_Surface* surface);
    Image crop(int x, int y, int w, int h) const;  // clipped to the image
    bool save_png(const std::string& path) const;
    bool save_jpeg(const std::string& path, int quality_percent) const;
};

// A texture on the GPU and the premultiplied pixels it is made from. The renderer uploads the
// dirty part before drawing; pixels are dropped after upload unless the texture keeps them (atlases).
class GpuTexture {
public:
    GpuTexture(int width, int height, bool keep_pixels);
    ~GpuTexture();
    GpuTexture(const GpuTexture&) = delete;
    GpuTexture& operator=(const GpuTexture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Writes straight-alpha RGBA pixels (premultiplying them) into a region and marks it dirty.
    void write(int x, int y, int w, int h, const std::uint8_t* rgba, int pitch_bytes);
    void clear();

    // For the renderer.
    bool dirty() const { return dirty_w_ > 0; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    struct DirtyRegion {
        int x, y, w, h;
    };
    DirtyRegion dirty_region() const { return {dirty_x_, dirty_y_, dirty_w_, dirty_h_}; }
    void mark_uploaded();
    unsigned handle = 0;  // backend's texture name, 0 until uploaded
    // Set by the backend: called with the handle when the texture dies, so the name is freed.
    std::shared_ptr<std::function<void(unsigned)>> release;
    bool upload_all = true;  // the whole texture must be (re)created
    // Pictures get a mipmap chain, so a large picture drawn small does not shimmer as it moves; the
    // text pages, drawn at their own pixel size, do not need one.
    bool mipmapped = false;
    // The mipmap chain below the full picture, made on the CPU (by whatever thread made the
    // texture) so that the upload only copies it: the renderer then makes no chain of its own.
    void make_mipmaps();
    const std::vector<std::vector<std::uint8_t>>& mipmaps() const { return mipmaps_; }

private:
    int width_, height_;
    bool keep_;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::vector<std::uint8_t>> mipmaps_;  // levels 1, 2, ... down to 1 x 1
    int dirty_x_ = 0, dirty_y_ = 0, dirty_w_ = 0, dirty_h_ = 0;
};

// A region of a GPU texture: what a quad samples.
struct TextureRegion {
    std::shared_ptr<GpuTexture> gpu;
    Rect uv;  // in 0..1 texture coordinates
    bool valid() const { return gpu != nullptr; }
};

// Shelf-packed pages shared by cached text and small rasterised icons, so that most of a frame
// draws from one texture in a handful of batches. Each page has a white block for solid fills.
class Atlas {
public:
    explicit Atlas(int page_size = 2048, int max_pages = 4);
    // A region for an image of w x h pixels, or an invalid region when it can never fit.
    // `generation` tells callers holding regions when the atlas was emptied.
    TextureRegion add(int w, int h, const std::uint8_t* rgba, int pitch_bytes);
    TextureRegion white(int page = 0);
    // The white block of the page that `gpu` is, or of the first page when it is none of them.
    TextureRegion white_for(const GpuTexture* gpu);
    std::uint64_t generation() const { return generation_; }
    // Empties the atlas when it ran full during the last frame (called between frames).
    void collect();
    std::size_t page_count() const { return pages_.size(); }

private:
    struct Page {
        std::shared_ptr<GpuTexture> gpu;
        int shelf_y = 0, shelf_h = 0, cursor_x = 0;
    };
    Page& new_page();
    int page_size_, max_pages_;
    std::vector<Page> pages_;
    std::uint64_t generation_ = 1;
    bool overfull_ = false;
};

// A picture as widgets use it: natural size in pixels, where it sits on the GPU, and optionally its
// alpha channel for hit tests. SVG textures are vector sources rasterised at the size they are drawn.
class Texture {
public:
    static std::shared_ptr<Texture> from_image(const Image& image, bool keep_alpha = false);
    static std::shared_ptr<Texture> from_svg(std::string svg_source, int natural_w, int natural_h);

    int width() const { return width_; }
    int height() const { return height_; }
    bool is_vector() const { return !svg_.empty(); }
    const std::shared_ptr<GpuTexture>& gpu() const { return region_.gpu; }  // null for vector sources
    // The region to sample when drawing at roughly pw x ph pixels; vector sources are rasterised
    // (into the atlas when small) and cached by size.
    TextureRegion region_for(Atlas& atlas, float pw, float ph);
    // Alpha 0..255 at an image pixel, or nullopt when no alpha was kept (see keep_alpha).
    std::optional<std::uint8_t> alpha_at(int x, int y) const;
    bool has_alpha() const { return !alpha_.empty(); }

private:
    int width_ = 0, height_ = 0;
    TextureRegion region_;
    std::vector<std::uint8_t> alpha_;
    std::string svg_;
    struct Variant {
        TextureRegion region;
        std::uint64_t generation;
    };
    std::unordered_map<std::uint64_t, Variant> variants_;
};

// Decodes pictures on background threads (SDL_image's decoders and libwebp are thread-safe), so that
// the start overlaps decoding with opening the window and later screens find their pictures ready.
// Whoever needs a picture still being decoded waits for that one alone.
class PictureDecoder {
public:
    explicit PictureDecoder(int threads = 0);  // 0: a few, by the machine's cores
    ~PictureDecoder();                         // stops after the decodes under way
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // Queues a file (absolute path) once; `keep_alpha` is for the texture made of it unasked.
    void start(const std::string& file, bool keep_alpha = false);
    bool started(const std::string& file) const;
    // The picture of a file started here, waiting while it is decoded: null when it could not be
    // decoded. Kept until take_finished.
    const Image* wait(const std::string& file);
    // The texture made of it with its alpha kept as `keep_alpha` asks, or null when it was made
    // otherwise or could not be decoded; waits like `wait`.
    std::shared_ptr<Texture> wait_texture(const std::string& file, bool keep_alpha);
    struct Finished {
        std::string file;
        std::shared_ptr<Texture> texture;
    };
    // The pictures decoded so far, handed over and forgotten here.
    std::vector<Finished> take_finished();

private:
    void work();
    struct Job {
        bool keep_alpha = false, done = false;
        std::optional<Image> image;
        std::shared_ptr<Texture> texture;  // made on the worker, premultiplied with its mipmaps
    };
    mutable std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::deque<std::string> queue_;
    std::map<std::string, Job> jobs_;
    bool stopping_ = false;
    // SDL's threads, so that SDL frees what it keeps per thread (the text of a failed decode's
    // error) when one ends; plain threads only where SDL cannot make one.
    std::vector<SDL_Thread*> threads_;
    std::vector<std::thread> fallback_threads_;
};

// Loads packaged pictures once per path, relative to a root folder. A file that is missing or
// cannot be decoded gives nullptr, and is not read again either.
class TextureCache {
public:
    explicit TextureCache(std::string root = {});
    void set_root(std::string root) { root_ = std::move(root); }
    const std::string& root() const { return root_; }
    std::string resolve(const std::string& path) const;  // absolute paths pass unchanged
    std::shared_ptr<Texture> get(const std::string& path, bool keep_alpha = false);
    // The decoded picture itself, not kept (for pictures that are combined before they become a
    // texture); waits for a background decode of it.
    std::optional<Image> image(const std::string& path);
    std::size_t files_read() const { return files_read_; }

    // Pictures decoded in the background come through `decoder`; `prefetch` queues packaged paths.
    void set_decoder(std::shared_ptr<PictureDecoder> decoder) { decoder_ = std::move(decoder); }
    // Where packaged pictures may still be on their way (the browser fetches each when it is first
    // wanted): `fetch(full)` answers true while the file is coming, and the cache then asks again
    // at a later draw instead of remembering the picture as missing.
    void set_fetcher(std::function<bool(const std::string& full)> fetch) { fetch_ = std::move(fetch); }
    void prefetch(const std::string& path, bool keep_alpha = false);
    // Makes textures of the background decodes that finished unasked, and returns them for upload.
    std::vector<std::shared_ptr<Texture>> collect();

private:
    std::optional<Image> decode(const std::string& full);
    std::string root_;
    std::shared_ptr<PictureDecoder> decoder_;
    std::function<bool(const std::string&)> fetch_;
    std::unordered_map<std::string, std::shared_ptr<Texture>> cache_;
    std::size_t files_read_ = 0;
};

// A picture named either by its packaged path (loaded through the cache when first drawn) or by
// a texture already made (a photo, a generated image).
struct TextureRef {
    std::string path;
    std::shared_ptr<Texture> texture;
    TextureRef() = default;
    TextureRef(std::shared_ptr<Texture> t) : texture(std::move(t)) {}
    TextureRef(std::string p) : path(std::move(p)) {}
    TextureRef(const char* p) : path(p) {}
    bool empty() const { return !texture && path.empty(); }
};

}  // namespace kit
