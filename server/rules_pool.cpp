#include "server/rules_pool.hpp"

namespace velmora::server {

RulesPool::RulesPool(std::filesystem::path data_dir, json economy, MakeSources sources)
    : data_(std::move(data_dir)), economy_(std::move(economy)), sources_(std::move(sources)) {
    reference_ = make();
    give_back(make());
}

std::unique_ptr<Rules> RulesPool::make() const {
    RandomSources random = sources_();
    auto r = std::make_unique<Rules>(data_, std::move(random.uniform), std::move(random.crypto));
    r->set_economy(economy_);
    return r;
}

RulesPool::Lease RulesPool::acquire() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto r = std::move(idle_.back());
            idle_.pop_back();
            return Lease(this, std::move(r));
        }
    }
    return Lease(this, make());
}

void RulesPool::give_back(std::unique_ptr<Rules> r) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(r));
}

}  // namespace velmora::server
