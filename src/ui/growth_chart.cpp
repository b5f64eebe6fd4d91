#include "ui/growth_chart.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/style.hpp"

namespace velmora {

namespace {

const kit::Color FILL = kit::Color::hex("#edf2e6");
const kit::Color GRID = kit::Color::hex("#c4cfb8");

constexpr float LEFT = 64, RIGHT_GAP = 24, TOP = 27, BOTTOM_GAP = 38;

// Where a label's box starts so that its baseline lands where asked: a label lays its first line
// from the top of its box, the baseline one ascent further down. Measured on the real font when the
// chart is in a tree; otherwise the Noto SC faces' ascent.
float ascent_ratio(const kit::Widget& w) {
    if (kit::Ui* ui = w.ui()) {
        const int probe = 100;
        const int a = ui->text().ascent(style::SANS, probe);
        if (a > 0) return float(a) / float(probe);
    }
    return 1.16f;
}

std::string one_decimal(double v) {
    char text[48];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

}  // namespace

// Howard Hinnant's civil_from_days: exact for every day number, independent of time zones.
CivilDate civil_date(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    CivilDate out;
    out.day = doy - (153 * mp + 2) / 5 + 1;
    out.month = mp < 10 ? mp + 3 : mp - 9;
    out.year = std::int64_t(yoe) + era * 400 + (out.month <= 2 ? 1 : 0);
    return out;
}

std::string iso_date(std::int64_t day) {
    const CivilDate d = civil_date(day);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(d.year), d.month, d.day);
    return text;
}

void GrowthChart::set(json samples, std::string key, std::string unit_text) {
    values = samples.is_array() ? std::move(samples) : json::array();
    field = std::move(key);
    unit = std::move(unit_text);
    lay_labels();
}

GrowthChart::Plan GrowthChart::plan(float w, float h) const {
    Plan out;
    const float left = LEFT, right = w - RIGHT_GAP, top = TOP, bottom = h - BOTTOM_GAP;
    out.plot = {left, top, right - left, bottom - top};
    // An empty chart is only its box: no axis, no dates, no unit.
    if (!values.is_array() || values.empty()) return out;
    out.labels.push_back({unit, 8, 18, 200, 12, false, style::SOFT});

    const std::int64_t first = as_int(get(values.front(), "day"));
    const std::int64_t last = as_int(get(values.back(), "day"));
    double high = 0;
    for (const json& s : values) high = std::max(high, as_real(get(s, field)));
    // The largest value stands at 1 / 1.08 of the plot's height; an all-zero record still gets an axis.
    high = std::max(high, 0.01) * 1.08;
    out.high = high;

    for (int i = 0; i < 4; ++i) {
        const float y = bottom + (top - bottom) * float(i) / 3;
        out.grid.push_back(y);
        out.labels.push_back({one_decimal(high * i / 3), 3, y + 5, 49, 14, true, style::SOFT});
    }
    for (const json& s : values) {
        const std::int64_t day = as_int(get(s, "day"));
        const float x = first == last ? left : left + (right - left) * float(double(day - first) / double(last - first));
        const float y = bottom + (top - bottom) * float(as_real(get(s, field)) / high);
        out.points.push_back({x, y});
    }
    out.labels.push_back({iso_date(first), left, bottom + 24, 110, 13, false, style::MUTED});
    if (first != last) out.labels.push_back({iso_date(last), right - 110, bottom + 24, 110, 13, true, style::MUTED});
    return out;
}

void GrowthChart::lay_labels() {
    clear_children();
    const float ratio = ascent_ratio(*this);
    for (const Label& l : plan(size.x, size.y).labels) {
        kit::Label* label = style::label(this, l.text, {l.x, l.baseline - ratio * l.size, l.w, l.size * 1.6f},
                                         style::text::body.sized(l.size).in(l.color).aligned(
                                             l.right ? style::Align::Right : style::Align::Left));
        label->valign = kit::VAlign::Top;
    }
}

void GrowthChart::draw(kit::Painter& p) {
    p.box({0, 0, size.x, size.y}, style::box(FILL, 10));
    const Plan pl = plan(size.x, size.y);
    if (pl.points.empty()) return;
    for (float y : pl.grid) {
        const kit::Vec2 line[] = {{pl.plot.x, y}, {pl.plot.right(), y}};
        p.polyline(line, 1, GRID);
    }
    if (pl.points.size() >= 2) p.polyline(pl.points, 2.5f, style::GREEN);
    p.disc(pl.points.front(), 4, style::GREEN);
    p.disc(pl.points.back(), 4, style::GREEN);
}

}  // namespace velmora
