// The sheets host: draws the frame every modal sheet shares (veil, dialog, caption, close button,
// body) and the open sheet into it, and keeps the live sheet objects, found by title through the
// registry, between rebuilds, so each keeps its mode, tab and page until the login screen replaces
// the host. It also holds what several sheets share: the last good reply of each server path read,
// the server link that fills it, the photo cache and the journal page of the journal tab.
// It owns no game data: each rebuild draws the open sheet afresh from the session's state.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "game/protocol/routes.hpp"
#include "game/rules/json.hpp"
#include "kit/widgets.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/sheets/sheet.hpp"

namespace velmora {

class JournalPage;
class WeightBoard;

// The decoded photograph last shown: rebuilds come on every change of state, and decoding the JPEG
// each time would stall them.
struct PhotoCache {
    std::string path;
    std::shared_ptr<kit::Texture> texture;
};

class Sheets {
public:
    explicit Sheets(MainScreen& host);
    ~Sheets();
    Sheets(const Sheets&) = delete;
    Sheets& operator=(const Sheets&) = delete;

    // The English caption and the title a sheet shows.
    static std::string caption(SheetId id);
    static std::string title(SheetId id);

    // The frame and the sheet into the main screen's frame.
    void draw(SheetId id);
    // Called by the main screen each time a sheet is opened.
    void opening(SheetId id);

    // The live sheet (created at first use).
    Sheet& find(SheetId id);
    template <class S>
    S& sheet() {
        return dynamic_cast<S&>(find(S::ID));
    }
    WeightBoard& board();
    JournalPage& journal() { return *journal_; }
    SheetContext context() { return {velmora(), host_, *this, parts_}; }
    Velmora& velmora() const;

    // ---- what the online sheets share ----
    json network_data = json::object();  // last good reply of each fetched route, keyed by its path
    const json& fetched(protocol::Route route) const { return get(network_data, protocol::path(route)); }
    // `done` runs once the fetch has ended, whatever its outcome.
    void fetch_data(protocol::Route route, std::function<void()> done = {});
    // `done` receives the mutation's reply once it and any refetch of `refresh` have ended.
    void remote_post(protocol::Route route, const json& body, std::optional<protocol::Route> refresh,
                     std::function<void(const json&)> done = {});

    // The photograph of a record as saved on this device, null when it is not here.
    std::shared_ptr<kit::Texture> photo_texture(const json& record);
    const PhotoCache& photo_cache() const { return photo_cache_; }

    // A continuation that runs only while this host lives: replies arrive from the frame loop,
    // possibly after the login screen has replaced the host.
    template <class F>
    auto guarded(F f) {
        return [alive = std::weak_ptr<int>(alive_), f = std::move(f)](auto&&... args) mutable {
            if (alive.lock()) f(std::forward<decltype(args)>(args)...);
        };
    }

private:
    MainScreen& host_;
    SheetParts parts_;
    std::map<SheetId, std::unique_ptr<Sheet>> live_;
    std::unique_ptr<JournalPage> journal_;
    PhotoCache photo_cache_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace velmora
