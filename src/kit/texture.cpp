#include "kit/texture.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/utf8_path.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kit {

// ---- Image ------------------------------------------------------------------------------------

std::optional<Image> Image::from_surface(SDL_Surface* surface) {
    if (!surface) return std::nullopt;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return std::nullopt;
    Image img;
    img.width = rgba->w;
    img.height = rgba->h;
    img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < img.height; ++y)
        std::memcpy(
            img.rgba.data() + static_cast<std::size_t>(y) * img.width * 4,
            static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
            static_cast<std::size_t>(img.width) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return img;
}

std::optional<Image> Image::load(const std::string& path) {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) return std::nullopt;
    auto img = from_surface(s);
    SDL_FreeSurface(s);
    if (img && img->empty()) return std::nullopt;
    return img;
}

Image Image::crop(int x, int y, int w, int h) const {
    int x0 = std::clamp(x, 0, width), y0 = std::clamp(y, 0, height);
    int x1 = std::clamp(x + w, 0, width), y1 = std::clamp(y + h, 0, height);
    Image out;
    out.width = std::max(0, x1 - x0);
    out.height = std::max(0, y1 - y0);
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    for (int row = 0; row < out.height; ++row)
        std::memcpy(out.rgba.data() + static_cast<std::size_t>(row) * out.width * 4,
                    rgba.data() + (static_cast<std::size_t>(y0 + row) * width + x0) * 4,
                    static_cast<std::size_t>(out.width) * 4);
    return out;
}

namespace {
SDL_Surface* surface_of(const Image& img) {
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(img.rgba.data()), img.width,
                                              img.height, 32, img.width * 4, SDL_PIXELFORMAT_RGBA32);
}
}  // namespace

bool Image::save_png(const std::string& path) const {
    if (empty()) return false;
    SDL_Surface* s = surface_of(*this);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

bool Image::save_jpeg(const std::string& path, int quality_percent) const {
    if (empty()) return false;
    // JPEG has no alpha: flatten onto opaque so transparent areas do not turn into noise.
    Image opaque = *this;
    for (std::size_t i = 3; i < opaque.rgba.size(); i += 4) opaque.rgba[i] = 255;
    SDL_Surface* s = surface_of(opaque);
    if (!s) return false;
    bool ok = IMG_SaveJPG(s, path.c_str(), std::clamp(quality_percent, 1, 100)) == 0;
    SDL_FreeSurface(s);
    return ok;
}

// ---- GpuTexture -------------------------------------------------------------------------------

GpuTexture::GpuTexture(int width, int height, bool keep_pixels)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      keep_(keep_pixels),
      pixels_(static_cast<std::size_t>(width_) * height_ * 4, 0) {}

GpuTexture::~GpuTexture() {
    if (handle && release && *release) (*release)(handle);
}

void GpuTexture::write(int x, int y, int w, int h, const std::uint8_t* rgba, int pitch_bytes) {
    if (pixels_.empty()) pixels_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0), upload_all = true;
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* src = rgba + static_cast<std::size_t>(row) * pitch_bytes;
        std::uint8_t* dst = pixels_.data() + (static_cast<std::size_t>(y + row) * width_ + x) * 4;
        for (int col = 0; col < w; ++col, src += 4, dst += 4) {
            unsigned a = src[3];
            dst[0] = static_cast<std::uint8_t>((src[0] * a + 127) / 255);
            dst[1] = static_cast<std::uint8_t>((src[1] * a + 127) / 255);
            dst[2] = static_cast<std::uint8_t>((src[2] * a + 127) / 255);
            dst[3] = static_cast<std::uint8_t>(a);
        }
    }
    if (dirty_w_ == 0) {
        dirty_x_ = x, dirty_y_ = y, dirty_w_ = w, dirty_h_ = h;
    } else {
        int x1 = std::max(dirty_x_ + dirty_w_, x + w), y1 = std::max(dirty_y_ + dirty_h_, y + h);
        dirty_x_ = std::min(dirty_x_, x), dirty_y_ = std::min(dirty_y_, y);
        dirty_w_ = x1 - dirty_x_, dirty_h_ = y1 - dirty_y_;
    }
}

void GpuTexture::clear() {
    pixels_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
    dirty_x_ = dirty_y_ = 0;
    dirty_w_ = width_, dirty_h_ = height_;
}

void GpuTexture::make_mipmaps() {
    mipmaps_.clear();
    if (pixels_.empty()) return;
    // Each level averages 2 x 2 texels of the one above (premultiplied, so colours do not bleed
    // from transparent texels); an odd edge repeats its last texel.
    const std::uint8_t* src = pixels_.data();
    int w = width_, h = height_;
    while (w > 1 || h > 1) {
        int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        std::vector<std::uint8_t> level(std::size_t(nw) * nh * 4);
        for (int y = 0; y < nh; ++y) {
            int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            for (int x = 0; x < nw; ++x) {
                int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                for (int c = 0; c < 4; ++c) {
                    unsigned sum =
                        src[(std::size_t(y0) * w + x0) * 4 + c] + src[(std::size_t(y0) * w + x1) * 4 + c] +
                        src[(std::size_t(y1) * w + x0) * 4 + c] + src[(std::size_t(y1) * w + x1) * 4 + c];
                    level[(std::size_t(y) * nw + x) * 4 + c] = std::uint8_t((sum + 2) / 4);
                }
            }
        }
        mipmaps_.push_back(std::move(level));
        src = mipmaps_.back().data();
        w = nw, h = nh;
    }
}

void GpuTexture::mark_uploaded() {
    dirty_w_ = dirty_h_ = 0;
    upload_all = false;
    mipmaps_.clear();
    mipmaps_.shrink_to_fit();
    if (!keep_) {
        pixels_.clear();
        pixels_.shrink_to_fit();
    }
}

// ---- Atlas ------------------------------------------------------------------------------------

namespace {
constexpr int PAD = 1;
constexpr int WHITE_BLOCK = 4;
}  // namespace

Atlas::Atlas(int page_size, int max_pages) : page_size_(page_size), max_pages_(std::max(1, max_pages)) {
    new_page();
}

Atlas::Page& Atlas::new_page() {
    Page p;
    p.gpu = std::make_shared<GpuTexture>(page_size_, page_size_, true);
    std::uint8_t white[WHITE_BLOCK * WHITE_BLOCK * 4];
    std::memset(white, 255, sizeof white);
    p.gpu->write(0, 0, WHITE_BLOCK, WHITE_BLOCK, white, WHITE_BLOCK * 4);
    p.gpu->upload_all = true;
    p.cursor_x = WHITE_BLOCK + PAD;
    p.shelf_h = WHITE_BLOCK + PAD;
    pages_.push_back(std::move(p));
    return pages_.back();
}

TextureRegion Atlas::white(int page) {
    const Page& p = pages_[static_cast<std::size_t>(std::clamp(page, 0, int(pages_.size()) - 1))];
    float c = (WHITE_BLOCK / 2.f) / float(page_size_);
    return {p.gpu, {c, c, 0, 0}};
}

TextureRegion Atlas::white_for(const GpuTexture* gpu) {
    for (std::size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].gpu.get() == gpu) return white(int(i));
    return white(0);
}

TextureRegion Atlas::add(int w, int h, const std::uint8_t* rgba, int pitch_bytes) {
    if (w <= 0 || h <= 0 || w + 2 * PAD > page_size_ || h + 2 * PAD > page_size_) return {};
    auto place = [&](Page& p) -> TextureRegion {
        if (p.cursor_x + w + PAD > page_size_) {
            p.shelf_y += p.shelf_h;
            p.cursor_x = 0;
            p.shelf_h = 0;
        }
        if (p.shelf_y + h + 2 * PAD > page_size_) return {};
        int x = p.cursor_x + PAD, y = p.shelf_y + PAD;
        p.gpu->write(x, y, w, h, rgba, pitch_bytes);
        p.cursor_x += w + 2 * PAD;
        p.shelf_h = std::max(p.shelf_h, h + 2 * PAD);
        float s = float(page_size_);
        return {p.gpu, {x / s, y / s, w / s, h / s}};
    };
    // Only the newest page is filled: older ones are full by construction.
    if (auto r = place(pages_.back()); r.valid()) return r;
    if (static_cast<int>(pages_.size()) >= max_pages_) overfull_ = true;
    return place(new_page());
}

void Atlas::collect() {
    if (!overfull_) return;
    overfull_ = false;
    pages_.clear();
    ++generation_;
    new_page();
}

// ---- Texture ----------------------------------------------------------------------------------

std::shared_ptr<Texture> Texture::from_image(const Image& image, bool keep_alpha) {
    if (image.empty()) return nullptr;
    auto t = std::make_shared<Texture>();
    t->width_ = image.width;
    t->height_ = image.height;
    auto gpu = std::make_shared<GpuTexture>(image.width, image.height, false);
    gpu->mipmapped = true;
    gpu->write(0, 0, image.width, image.height, image.rgba.data(), image.width * 4);
    gpu->make_mipmaps();
    t->region_ = {gpu, {0, 0, 1, 1}};
    if (keep_alpha) {
        t->alpha_.resize(static_cast<std::size_t>(image.width) * image.height);
        for (std::size_t i = 0; i < t->alpha_.size(); ++i) t->alpha_[i] = image.rgba[i * 4 + 3];
    }
    return t;
}

std::shared_ptr<Texture> Texture::from_svg(std::string svg_source, int natural_w, int natural_h) {
    if (svg_source.empty() || natural_w <= 0 || natural_h <= 0) return nullptr;
    auto t = std::make_shared<Texture>();
    t->svg_ = std::move(svg_source);
    t->width_ = natural_w;
    t->height_ = natural_h;
    return t;
}

std::optional<std::uint8_t> Texture::alpha_at(int x, int y) const {
    if (alpha_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return std::nullopt;
    return alpha_[static_cast<std::size_t>(y) * width_ + x];
}

TextureRegion Texture::region_for(Atlas& atlas, float pw, float ph) {
    if (svg_.empty()) return region_;
    int w = std::clamp(int(std::lround(pw)), 1, 4096), h = std::clamp(int(std::lround(ph)), 1, 4096);
    std::uint64_t key = (std::uint64_t(w) << 32) | std::uint64_t(h);
    // Generation 0 marks a standalone texture (or a failed rasterisation): never invalidated.
    if (auto it = variants_.find(key); it != variants_.end())
        if (it->second.generation == 0 || it->second.generation == atlas.generation())
            return it->second.region;
    SDL_RWops* rw = SDL_RWFromConstMem(svg_.data(), static_cast<int>(svg_.size()));
    SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
    if (rw) SDL_RWclose(rw);
    auto img = Image::from_surface(s);
    if (s) SDL_FreeSurface(s);
    Variant v{{}, 0};
    if (img && !img->empty()) {
        if (img->width <= 256 && img->height <= 256) {
            v.region = atlas.add(img->width, img->height, img->rgba.data(), img->width * 4);
            v.generation = atlas.generation();
        }
        if (!v.region.valid()) {
            auto gpu = std::make_shared<GpuTexture>(img->width, img->height, false);
            gpu->write(0, 0, img->width, img->height, img->rgba.data(), img->width * 4);
            v = {{gpu, {0, 0, 1, 1}}, 0};
        }
    }
    variants_[key] = v;
    return v.region;
}

// ---- PictureDecoder ---------------------------------------------------------------------------

PictureDecoder::PictureDecoder(int threads) {
    // The decoders' libraries are opened once here, on the caller's thread, not raced for by the workers.
    IMG_Init(IMG_INIT_WEBP | IMG_INIT_PNG | IMG_INIT_JPG);
    if (threads <= 0) threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    auto run = [](void* self) -> int {
        static_cast<PictureDecoder*>(self)->work();
        return 0;
    };
    for (int i = 0; i < threads; ++i) {
        if (SDL_Thread* t = SDL_CreateThread(run, "decode", this))
            threads_.push_back(t);
        else
            fallback_threads_.emplace_back([this] { work(); });
    }
}

PictureDecoder::~PictureDecoder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (SDL_Thread* t : threads_) SDL_WaitThread(t, nullptr);
    for (auto& t : fallback_threads_) t.join();
}

void PictureDecoder::start(const std::string& file, bool keep_alpha) {
    {
        std::lock_guard lock(mutex_);
        if (!jobs_.emplace(file, Job{keep_alpha, false, std::nullopt, nullptr}).second) return;
        queue_.push_back(file);
    }
    wake_.notify_one();
}

bool PictureDecoder::started(const std::string& file) const {
    std::lock_guard lock(mutex_);
    return jobs_.count(file) > 0;
}

void PictureDecoder::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        std::string file = std::move(queue_.front());
        queue_.pop_front();
        bool keep_alpha = jobs_[file].keep_alpha;
        lock.unlock();
        std::optional<Image> image = Image::load(file);
        std::shared_ptr<Texture> texture = image ? Texture::from_image(*image, keep_alpha) : nullptr;
        lock.lock();
        Job& job = jobs_[file];
        job.image = std::move(image);
        job.texture = std::move(texture);
        job.done = true;
        finished_.notify_all();
    }
}

const Image* PictureDecoder::wait(const std::string& file) {
    std::unique_lock lock(mutex_);
    auto it = jobs_.find(file);
    if (it == jobs_.end()) return nullptr;
    finished_.wait(lock, [&] { return it->second.done; });
    return it->second.image ? &*it->second.image : nullptr;
}

std::shared_ptr<Texture> PictureDecoder::wait_texture(const std::string& file, bool keep_alpha) {
    std::unique_lock lock(mutex_);
    auto it = jobs_.find(file);
    if (it == jobs_.end()) return nullptr;
    finished_.wait(lock, [&] { return it->second.done; });
    return it->second.keep_alpha == keep_alpha ? it->second.texture : nullptr;
}

std::vector<PictureDecoder::Finished> PictureDecoder::take_finished() {
    std::vector<Finished> out;
    std::lock_guard lock(mutex_);
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        if (!it->second.done) {
            ++it;
            continue;
        }
        out.push_back({it->first, std::move(it->second.texture)});
        it = jobs_.erase(it);
    }
    return out;
}

// ---- TextureCache -----------------------------------------------------------------------------

TextureCache::TextureCache(std::string root) : root_(std::move(root)) {}

std::string TextureCache::resolve(const std::string& path) const {
    if (path.empty() || path.front() == '/' || root_.empty()) return path;
    std::string r = root_;
    if (r.back() != '/') r += '/';
    return r + path;
}

std::shared_ptr<Texture> TextureCache::get(const std::string& path, bool keep_alpha) {
    auto it = cache_.find(path);
    if (it != cache_.end() &&
        (!keep_alpha || !it->second || it->second->has_alpha() || it->second->is_vector()))
        return it->second;
    std::string full = resolve(path);
    if (fetch_ && fetch_(full)) return nullptr;
    ++files_read_;
    std::shared_ptr<Texture> t;
    bool svg = path.size() > 4 && path.compare(path.size() - 4, 4, ".svg") == 0;
    if (svg) {
        std::ifstream in(velmora::utf8_path(full), std::ios::binary);
        std::stringstream ss;
        if (in) ss << in.rdbuf();
        std::string src = ss.str();
        if (!src.empty()) {
            SDL_RWops* rw = SDL_RWFromConstMem(src.data(), static_cast<int>(src.size()));
            SDL_Surface* s = rw ? IMG_LoadSVG_RW(rw) : nullptr;
            if (rw) SDL_RWclose(rw);
            if (s) {
                t = Texture::from_svg(std::move(src), s->w, s->h);
                SDL_FreeSurface(s);
            }
        }
    } else if (decoder_ && decoder_->started(full)) {
        t = decoder_->wait_texture(full, keep_alpha);
        if (!t)
            if (const Image* img = decoder_->wait(full)) t = Texture::from_image(*img, keep_alpha);
    } else if (auto img = Image::load(full)) {
        t = Texture::from_image(*img, keep_alpha);
    }
    cache_[path] = t;
    return t;
}

std::optional<Image> TextureCache::image(const std::string& path) {
    std::string full = resolve(path);
    if (fetch_ && fetch_(full)) return std::nullopt;
    if (decoder_ && decoder_->started(full)) {
        const Image* img = decoder_->wait(full);
        return img ? std::optional<Image>(*img) : std::nullopt;
    }
    return Image::load(full);
}

void TextureCache::prefetch(const std::string& path, bool keep_alpha) {
    if (!decoder_ || cache_.count(path)) return;
    decoder_->start(resolve(path), keep_alpha);
}

std::vector<std::shared_ptr<Texture>> TextureCache::collect() {
    std::vector<std::shared_ptr<Texture>> made;
    if (!decoder_) return made;
    for (auto& f : decoder_->take_finished()) {
        // Keyed as get() keys it: by the packaged path when the file lies under the root.
        std::string path = f.file;
        std::string prefix = root_.empty() ? std::string() : (root_.back() == '/' ? root_ : root_ + '/');
        if (!prefix.empty() && path.compare(0, prefix.size(), prefix) == 0) path = path.substr(prefix.size());
        if (cache_.count(path)) continue;  // asked for meanwhile
        ++files_read_;
        cache_[path] = f.texture;
        if (f.texture) made.push_back(f.texture);
    }
    return made;
}

}  // namespace kit
