// velmora-cli: the rules engine on JSON, for scripts, the server's checks and bug reports.
//
//   velmora-cli [--data DIR] [--seed N] fresh NOW
//   velmora-cli [--data DIR] [--seed N] apply     stdin {"state", "op", "args", "now", "economy"}
//   velmora-cli [--data DIR] settle               stdin {"state", "now"}
//   velmora-cli [--data DIR] rebase               stdin {"state", "now"}: a local save after a wrong clock
//   velmora-cli [--data DIR] eval                 stdin {"fn", "state", "args": [...], "economy"}
//
// Results go to standard output as one line of JSON. Bad input or data that does not load gives one
// line on standard error, exit code 2 and nothing on standard output.
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/rules/decor_roles.hpp"
#include "game/rules/json_parse.hpp"
#include "game/rules/rules.hpp"
#include "game/rules_host/rules_host.hpp"
#include "platform/install_dirs.hpp"
#include "platform/std_streams.hpp"

namespace {

using velmora::json;
using velmora::Rules;

// Input the caller got wrong; the message is the one line they see.
struct BadInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::int64_t parse_int(const std::string& text, const std::string& what) {
    std::size_t used = 0;
    long long v = 0;
    try {
        v = std::stoll(text, &used);
    } catch (const std::exception&) {
        throw BadInput(what + ": expected a whole number, got '" + text + "'");
    }
    if (used != text.size()) throw BadInput(what + ": expected a whole number, got '" + text + "'");
    return v;
}

// A whole number given in JSON; texts such as "5" are refused rather than guessed at.
std::int64_t whole(const json& v, const std::string& what) {
    bool ok =
        v.is_number_integer() ||
        (v.is_number_unsigned() &&
         v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    if (v.is_number_float()) {
        double d = v.get<double>();
        ok = std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18;
    }
    if (!ok) throw BadInput(what + ": expected a whole number");
    return velmora::as_int(v);
}

std::string text(const json& v, const std::string& what) {
    if (!v.is_string()) throw BadInput(what + ": expected text");
    return v.get<std::string>();
}

const json& record(const json& v, const std::string& what) {
    if (!v.is_object()) throw BadInput(what + ": expected a record");
    return v;
}

const json& field(const json& in, const std::string& key) {
    auto it = in.find(key);
    if (it == in.end()) throw BadInput("missing field \"" + key + "\"");
    return *it;
}

json read_input() {
    std::string body((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    json in;
    try {
        in = velmora::parse_json(body);
    } catch (const json::parse_error& e) {
        std::string why = e.what();
        auto close = why.find("] ");
        throw BadInput("standard input is not valid JSON: " +
                       (close == std::string::npos ? why : why.substr(close + 2)));
    }
    if (!in.is_object()) throw BadInput("standard input: expected a JSON record");
    return in;
}

// An absent or null economy is the packaged one.
void use_economy(Rules& rules, const json& in) {
    const json& e = velmora::get(in, "economy");
    rules.set_economy(e.is_null() ? json::object() : record(e, "economy"));
}

void print(const json& out) {
    // Replacing bad UTF-8 keeps one malformed text from losing the whole answer.
    std::cout << out.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
}

json run_apply(Rules& rules, const json& in) {
    use_economy(rules, in);
    std::int64_t now = whole(field(in, "now"), "now");
    std::string op = text(field(in, "op"), "op");
    const json& given_args = velmora::get(in, "args");
    json args = given_args.is_null() ? json::object() : record(given_args, "args");
    const json& given = velmora::get(in, "state");
    json state = given.is_null() ? rules.fresh(now) : record(given, "state");
    Rules::bring_into_range(state);
    json reply = rules.apply(state, op, args, now);
    return json{{"state", std::move(state)}, {"reply", std::move(reply)}};
}

json run_settle(Rules& rules, const json& in) {
    use_economy(rules, in);
    std::int64_t now = whole(field(in, "now"), "now");
    json state = record(field(in, "state"), "state");
    Rules::bring_into_range(state);
    rules.settle(state, now);
    return json{{"state", std::move(state)}};
}

// What the game does to a local save read with a device clock that went wrong, before it settles it.
json run_rebase(Rules& rules, const json& in) {
    use_economy(rules, in);
    std::int64_t now = whole(field(in, "now"), "now");
    json state = record(field(in, "state"), "state");
    Rules::bring_into_range(state);
    const bool moved = Rules::rebase(state, now);
    rules.settle(state, now);
    return json{{"state", std::move(state)}, {"rebased", moved}};
}

// The functions eval can call: how many arguments each takes, whether it needs a state, and the call.
struct Function {
    std::size_t arity;
    bool needs_state;
    std::function<json(Rules&, json&, const json&)> call;
};

const std::map<std::string, Function>& functions() {
    auto id = [](const json& a, std::size_t i) { return text(a[i], "args[" + std::to_string(i) + "]"); };
    // Ids the packaged data must know: an unknown one is the caller's mistake, and the market
    // functions would otherwise keep a quote for it in the state.
    auto known = [id](const json& a, std::size_t i, const json& table, const char* what) {
        std::string name = id(a, i);
        if (!table.is_object() || !table.contains(name))
            throw BadInput("args[" + std::to_string(i) + "]: unknown " + what + " \"" + name + "\"");
        return name;
    };
    auto species = [known](Rules& r, const json& a, std::size_t i) { return known(a, i, r.species, "species"); };
    auto item = [known](Rules& r, const json& a, std::size_t i) {
        return known(a, i, velmora::get(r.catalog, "items"), "item");
    };
    auto recipe = [known](Rules& r, const json& a, std::size_t i) {
        return known(a, i, velmora::get(r.catalog, "recipes"), "recipe");
    };
    auto time = [](const json& a, std::size_t i) { return whole(a[i], "args[" + std::to_string(i) + "]"); };
    static const std::map<std::string, Function> table = {
        {"season",
         {1, true, [=](Rules& r, json& s, const json& a) { return json(r.season(s, time(a, 0))); }}},
        {"conditions",
         {1, true, [=](Rules& r, json& s, const json& a) { return r.conditions(s, time(a, 0)); }}},
        {"growth_at",
         {3, false,
          [=](Rules& r, json&, const json& a) { return r.growth_at(species(r, a, 0), time(a, 1), time(a, 2)); }}},
        {"winter_plan", {0, true, [](Rules& r, json& s, const json&) { return json(r.winter_plan(s)); }}},
        {"craft_seconds",
         {2, true,
          [=](Rules& r, json& s, const json& a) { return json(r.craft_seconds(s, recipe(r, a, 0), time(a, 1))); }}},
        {"tank_price", {0, true, [](Rules& r, json& s, const json&) { return json(r.tank_price(s)); }}},
        {"order_price",
         {1, true, [=](Rules& r, json& s, const json& a) { return json(r.order_price(s, item(r, a, 0))); }}},
        {"quote",
         {2, true, [=](Rules& r, json& s, const json& a) { return r.quote(s, item(r, a, 0), time(a, 1)); }}},
        {"shop_price",
         {2, true,
          [=](Rules& r, json& s, const json& a) { return json(r.shop_price(s, item(r, a, 0), time(a, 1))); }}},
        {"market_signal",
         {3, true,
          [=](Rules& r, json& s, const json& a) {
              if (!a[1].is_boolean()) throw BadInput("args[1]: expected true or false");
              r.market_signal(s, item(r, a, 0), a[1].get<bool>(), time(a, 2));
              return json();
          }}},
        {"environment", {0, true, [](Rules&, json& s, const json&) { return Rules::environment(s); }}},
        {"slot", {0, true, [](Rules&, json& s, const json&) { return json(Rules::slot(s)); }}},
        {"role", {1, false, [=](Rules&, json&, const json& a) { return json(velmora::role(id(a, 0))); }}},
        {"artwork",
         {2, false,
          [=](Rules&, json&, const json& a) { return json(velmora::artwork(id(a, 0), id(a, 1))); }}},
        {"prop_size",
         {1, false,
          [](Rules&, json&, const json& a) { return json(velmora::prop_size(record(a[0], "args[0]"))); }}},
        {"perspective",
         {1, false,
          [](Rules&, json&, const json& a) {
              if (!a[0].is_number()) throw BadInput("args[0]: expected a number");
              return json(velmora::perspective(a[0].get<double>()));
          }}},
    };
    return table;
}

json run_eval(Rules& rules, const json& in) {
    use_economy(rules, in);
    std::string name = text(field(in, "fn"), "fn");
    auto it = functions().find(name);
    if (it == functions().end()) throw BadInput("unknown fn \"" + name + "\"");
    const Function& f = it->second;

    const json& given_args = velmora::get(in, "args");
    json args = given_args.is_null() ? json::array() : given_args;
    if (!args.is_array()) throw BadInput("args: expected a list");
    if (args.size() != f.arity)
        throw BadInput(name + " takes " + std::to_string(f.arity) + " argument" + (f.arity == 1 ? "" : "s") +
                       ", got " + std::to_string(args.size()));

    json state = velmora::get(in, "state");
    if (f.needs_state) record(state, "state");
    if (state.is_object()) Rules::bring_into_range(state);
    json result = f.call(rules, state, args);
    return json{{"result", std::move(result)}, {"state", std::move(state)}};
}

const char* const SYNOPSIS = "velmora-cli [--data DIR] [--seed N] fresh NOW | apply | settle | rebase | eval";

void print_usage() {
    std::cout << "usage: " << SYNOPSIS << "\n\n"
              << "The rules engine of Turtle Velmora on JSON. Results go to standard output as one line of JSON;\n"
                 "bad input gives one line on standard error and exit status 2.\n\n"
                 "  fresh NOW   a new game state at time NOW (seconds since 1970)\n"
                 "  apply       stdin {\"state\", \"op\", \"args\", \"now\", \"economy\"}: run one action\n"
                 "  settle      stdin {\"state\", \"now\"}: let time pass up to NOW\n"
                 "  rebase      stdin {\"state\", \"now\"}: as the game reads a local save after a device clock\n"
                 "              that ran ahead (or started at 1970), then settle; adds \"rebased\"\n"
                 "  eval        stdin {\"fn\", \"state\", \"args\": [...], \"economy\"}: one rules function\n\n"
                 "  --data DIR  the catalog and species data (default: the packaged data)\n"
                 "  --seed N    fixed random numbers, for repeatable runs\n"
                 "  --help      this text\n"
                 "  --version   the version\n\n";
    // From the tables themselves, so that the list never misses one.
    std::string ops, fns;
    for (const std::string& op : Rules::op_names()) ops += " " + op;
    for (const auto& [name, f] : functions()) fns += " " + name;
    std::cout << "ops of apply:" << ops << "\n"
              << "fns of eval:" << fns << "\n";
}

int run(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    std::optional<std::filesystem::path> data;
    std::optional<std::uint64_t> seed;
    std::size_t i = 0;
    for (; i < words.size() && words[i].rfind("-", 0) == 0 && words[i].size() > 1; ++i) {
        const std::string& opt = words[i];
        if (opt == "--help" || opt == "-h") {
            print_usage();
            return 0;
        }
        if (opt == "--version") {
            std::cout << "velmora-cli " << velmora::velmora_version() << "\n";
            return 0;
        }
        if (opt != "--data" && opt != "--seed")
            throw BadInput("unknown option " + opt + "; usage: " + SYNOPSIS + " (see --help)");
        if (i + 1 >= words.size()) throw BadInput(opt + " needs a value");
        const std::string& value = words[++i];
        if (opt == "--data") {
            data = value;
        } else {
            std::int64_t n = parse_int(value, "--seed");
            if (n < 0) throw BadInput("--seed: expected a whole number of at least 0");
            seed = static_cast<std::uint64_t>(n);
        }
    }
    if (i >= words.size()) throw BadInput("missing command (fresh NOW, apply, settle, rebase or eval)");
    std::string command = words[i++];
    std::vector<std::string> rest(words.begin() + static_cast<std::ptrdiff_t>(i), words.end());

    static const std::map<std::string, std::size_t> ARITY = {
        {"fresh", 1}, {"apply", 0}, {"settle", 0}, {"rebase", 0}, {"eval", 0}};
    auto arity = ARITY.find(command);
    if (arity == ARITY.end())
        throw BadInput("unknown command \"" + command + "\" (fresh NOW, apply, settle, rebase or eval)");
    if (rest.size() != arity->second)
        throw BadInput(command == "fresh" ? "fresh takes one argument, the time NOW"
                                          : command + " takes no arguments");
    std::optional<std::int64_t> fresh_now;
    if (command == "fresh") fresh_now = parse_int(rest[0], "NOW");

    const velmora::RandomSources random = seed ? velmora::seeded_sources(*seed) : velmora::system_sources();
    Rules rules(velmora::DataDir(data ? *data : velmora::packaged_data_dir()), random.uniform, random.crypto);

    json out;
    if (command == "fresh") {
        out = rules.fresh(*fresh_now);
    } else {
        json in = read_input();
        if (command == "apply")
            out = run_apply(rules, in);
        else if (command == "settle")
            out = run_settle(rules, in);
        else if (command == "rebase")
            out = run_rebase(rules, in);
        else
            out = run_eval(rules, in);
    }
    print(out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    velmora::binary_standard_streams();
    try {
        return run(argc, argv);
    } catch (const velmora::DataError& e) {
        std::cerr << e.what() << '\n';
    } catch (const BadInput& e) {
        std::cerr << "velmora-cli: " << e.what() << '\n';
    } catch (const std::exception& e) {
        // A state the rules cannot work on (a key of the wrong kind deep inside it) is bad input too.
        std::cerr << "velmora-cli: the input could not be processed: " << e.what() << '\n';
    }
    return 2;
}
