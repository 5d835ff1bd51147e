// The files that make the host a service, read the way udev and the service manager read them: the shipped
// udev rule acts on a CDC WDM device only once the local marking rule (the one the rule file and the
// README show) has marked the module, and then gives it to the service's group, keeps the modem manager
// away and wants the host's instance; that instance runs, allows and names the very device it was
// started for. udevadm on Debian 12 has no verify, so the rules are applied here.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One key of a udev rule: SUBSYSTEM=="usbmisc", ENV{GEOLUMEN_MODULE}=="1", TAG+="systemd".
struct RuleKey {
    std::string key;  // with its attribute: "ENV{ID_MM_DEVICE_IGNORE}"
    std::string op;   // "==", "!=", "=", "+=", ":="
    std::string value;
};
using Rule = std::vector<RuleKey>;

// The keys of one rule line; nothing when a part is not a key (the test then fails on it).
Rule ParseRule(const std::string& line) {
    Rule rule;
    size_t at = line.find_first_not_of(" \t");
    while (at != std::string::npos && at < line.size()) {
        RuleKey k;
        size_t end = line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_", at);
        if (end != std::string::npos && line[end] == '{') {
            end = line.find('}', end);
            if (end != std::string::npos) ++end;
        }
        if (end == std::string::npos || end == at) return {};
        k.key = line.substr(at, end - at);
        at = line.find_first_not_of(" \t", end);
        for (const char* op : {"==", "!=", "+=", ":=", "="}) {
            if (at != std::string::npos && line.compare(at, std::strlen(op), op) == 0) {
                k.op = op;
                break;
            }
        }
        if (k.op.empty()) return {};
        at = line.find_first_not_of(" \t", at + k.op.size());
        const size_t close =
            at == std::string::npos || line[at] != '"' ? std::string::npos : line.find('"', at + 1);
        if (close == std::string::npos) return {};
        k.value = line.substr(at + 1, close - at - 1);
        rule.push_back(std::move(k));
        at = line.find_first_not_of(" \t", close + 1);
        if (at != std::string::npos && line[at] != ',') return {};
        if (at != std::string::npos) at = line.find_first_not_of(" \t", at + 1);
    }
    return rule;
}

// What udev knows of a device, and what the rules gave it.
struct Device {
    std::map<std::string, std::string> keys;  // SUBSYSTEM, KERNEL, ATTRS{...}, ENV{...}
    std::string group;
    std::string mode;
    std::set<std::string> tags;

    bool operator==(const Device&) const = default;
};

// udev's pattern: shell globs, with '|' between alternatives.
bool Matches(const std::string& pattern, const std::string& value) {
    std::stringstream alternatives(pattern);
    for (std::string one; std::getline(alternatives, one, '|');) {
        if (::fnmatch(one.c_str(), value.c_str(), 0) == 0) return true;
    }
    return false;
}

// A value with udev's substitutions that the rules use: %k (kernel name), %n (its number), %%.
std::string Substitute(const std::string& value, const Device& device, std::string* problem) {
    const std::string kernel = device.keys.count("KERNEL") ? device.keys.at("KERNEL") : "";
    const std::string number = kernel.substr(kernel.find_last_not_of("0123456789") + 1);
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%' && value[i] != '$') {
            out += value[i];
        } else if (value.compare(i, 2, "%k") == 0) {
            out += kernel, ++i;
        } else if (value.compare(i, 2, "%n") == 0) {
            out += number, ++i;
        } else if (value.compare(i, 2, "%%") == 0) {
            out += '%', ++i;
        } else {
            *problem = "substitution this test does not know in \"" + value + "\"";
        }
    }
    return out;
}

// Applies one rule as udev does: every match key must hold, then each assignment is made in order.
void Apply(const Rule& rule, Device& device, std::string* problem) {
    for (const RuleKey& k : rule) {
        if (k.op != "==" && k.op != "!=") continue;
        const auto it = device.keys.find(k.key);
        const bool matched = Matches(k.value, it == device.keys.end() ? "" : it->second);
        if (matched != (k.op == "==")) return;
    }
    for (const RuleKey& k : rule) {
        if (k.op == "==" || k.op == "!=") continue;
        const std::string value = Substitute(k.value, device, problem);
        if (k.key == "GROUP") {
            device.group = value;
        } else if (k.key == "MODE") {
            device.mode = value;
        } else if (k.key == "TAG" && k.op == "+=") {
            device.tags.insert(value);
        } else if (k.key.rfind("ENV{", 0) == 0 && (k.op == "=" || k.op == "+=")) {
            std::string& property = device.keys[k.key];
            property = k.op == "+=" && !property.empty() ? property + " " + value : value;
        } else {
            *problem = "key this test does not know: " + k.key + k.op;
        }
    }
}

// The rules of a rules file, comments and empty lines left out.
std::vector<Rule> RulesOf(const std::string& text, std::string* problem) {
    std::vector<Rule> rules;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#')
            continue;
        rules.push_back(ParseRule(line));
        if (rules.back().empty()) *problem = "not a rule: " + line;
    }
    return rules;
}

// The local marking rule as the shipped rule's comment shows it: the comment line that is a rule.
std::string MarkingExample(const std::string& text) {
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find("SUBSYSTEM==");
        if (line.rfind("#", 0) == 0 && start != std::string::npos) return line.substr(start);
    }
    return {};
}

const std::string kRulesFile = GEOLUMEN_HOST_SOURCE_DIR "/70-geolumen.rules";
const std::string kUnitFile = GEOLUMEN_HOST_SOURCE_DIR "/geolumen-host@.service.in";

TEST(ServiceFiles, OnlyTheMarkedModuleGoesToTheServiceAndStartsItsHost) {
    const std::string shipped = ReadFile(kRulesFile);
    const std::string example = MarkingExample(shipped);
    ASSERT_FALSE(example.empty()) << "no marking rule shown in " << kRulesFile;
    std::string problem;
    std::vector<Rule> rules = {ParseRule(example)};
    ASSERT_FALSE(rules.front().empty()) << example;
    for (Rule& rule : RulesOf(shipped, &problem)) rules.push_back(std::move(rule));
    ASSERT_EQ(problem, "");

    // The marking rule names vendor 1234, product 5678; the module shows a CDC WDM device, a serial port
    // and more, and a modem beside it shows a CDC WDM device as well.
    auto device = [](const char* subsystem, const char* kernel, const char* vendor, const char* product) {
        return Device{{{"SUBSYSTEM", subsystem},
                       {"KERNEL", kernel},
                       {"ATTRS{idVendor}", vendor},
                       {"ATTRS{idProduct}", product}},
                      "",
                      "",
                      {}};
    };
    auto given = [](Device d, const char* wants, const char* earlierWants = "") {
        d.keys["ENV{GEOLUMEN_MODULE}"] = "1";
        d.keys["ENV{ID_MM_DEVICE_IGNORE}"] = "1";
        d.keys["ENV{SYSTEMD_WANTS}"] = std::string(earlierWants) + wants;
        d.group = "geolumen";
        d.mode = "0660";
        d.tags = {"systemd"};
        return d;
    };
    Device wanting = device("usbmisc", "cdc-wdm0", "1234", "5678");
    wanting.keys["ENV{SYSTEMD_WANTS}"] = "other.service";
    struct Row {
        const char* legend;
        Device before;
        Device after;
    } rows[] = {
        {"the module's control channel", device("usbmisc", "cdc-wdm0", "1234", "5678"),
         given(device("usbmisc", "cdc-wdm0", "1234", "5678"), "geolumen-host@cdc-wdm0.service")},
        {"the module on a later number", device("usbmisc", "cdc-wdm12", "1234", "5678"),
         given(device("usbmisc", "cdc-wdm12", "1234", "5678"), "geolumen-host@cdc-wdm12.service")},
        {"a device that wants another unit as well", wanting,
         given(device("usbmisc", "cdc-wdm0", "1234", "5678"), "geolumen-host@cdc-wdm0.service",
               "other.service ")},
        {"a modem's CDC WDM device", device("usbmisc", "cdc-wdm1", "1234", "9999"),
         device("usbmisc", "cdc-wdm1", "1234", "9999")},
        {"another maker's CDC WDM device", device("usbmisc", "cdc-wdm1", "4321", "5678"),
         device("usbmisc", "cdc-wdm1", "4321", "5678")},
        {"the module's serial port", device("tty", "ttyACM0", "1234", "5678"),
         device("tty", "ttyACM0", "1234", "5678")},
        {"another usbmisc device of the module", device("usbmisc", "hiddev0", "1234", "5678"),
         device("usbmisc", "hiddev0", "1234", "5678")},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.legend);
        for (const Rule& rule : rules) Apply(rule, row.before, &problem);
        EXPECT_EQ(problem, "");
        EXPECT_EQ(row.before.keys, row.after.keys);
        EXPECT_EQ(row.before.group, row.after.group);
        EXPECT_EQ(row.before.mode, row.after.mode);
        EXPECT_EQ(row.before.tags, row.after.tags);
    }
    // The README shows the same marking rule.
    EXPECT_NE(ReadFile(GEOLUMEN_README).find(example), std::string::npos) << example;
}

// A unit line's value with the service manager's specifiers for `instance`: %i as it is, %I and %f
// unescaped ('-' stands for '/', \xNN for a byte; %f with a leading '/'), %%.
std::string Expand(const std::string& value, const std::string& instance, std::string* problem) {
    std::string unescaped;
    for (size_t i = 0; i < instance.size(); ++i) {
        if (instance[i] == '-') {
            unescaped += '/';
        } else if (instance.compare(i, 2, "\\x") == 0 && i + 3 < instance.size()) {
            unescaped += static_cast<char>(std::stoi(instance.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            unescaped += instance[i];
        }
    }
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
            case 'i':
                out += instance;
                break;
            case 'I':
                out += unescaped;
                break;
            case 'f':
                out += "/" + unescaped;
                break;
            case '%':
                out += '%';
                break;
            default:
                *problem = std::string("specifier this test does not know: %") + value[i];
        }
    }
    return out;
}

TEST(ServiceFiles, TheInstanceTheRuleWantsRunsAllowsAndNamesItsOwnDevice) {
    std::map<std::string, std::string> unit;
    std::stringstream lines(ReadFile(kUnitFile));
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
        // The last of repeated keys is enough here: none of those checked is repeated.
        unit[line.substr(0, equals)] = line.substr(equals + 1);
    }
    const std::string readme = ReadFile(GEOLUMEN_README);
    struct Row {
        const char* kernel;  // what %k gives the rule
        const char* device;
    } rows[] = {{"cdc-wdm0", "/dev/cdc-wdm0"}, {"cdc-wdm12", "/dev/cdc-wdm12"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kernel);
        std::string problem;
        auto expanded = [&](const std::string& key) { return Expand(unit[key], row.kernel, &problem); };
        EXPECT_NE(expanded("ExecStart").find(" --usb " + std::string(row.device) + " "), std::string::npos)
            << expanded("ExecStart");
        EXPECT_EQ(expanded("DeviceAllow"), std::string(row.device) + " rw");
        EXPECT_EQ(expanded("RuntimeDirectory"), std::string("geolumen/") + row.kernel);
        EXPECT_EQ(expanded("StateDirectory"), std::string("geolumen/") + row.kernel);
        EXPECT_EQ(problem, "");
    }
    // The README's commands use the same instance and folder.
    EXPECT_NE(readme.find("geolumen-host@cdc-wdm0.service"), std::string::npos);
    EXPECT_NE(readme.find("/run/geolumen/cdc-wdm0"), std::string::npos);
}

}  // namespace
