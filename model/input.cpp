// The model's constants for a chemical.
#include "model/input.h"

#include <cctype>

namespace model {

ModelConstants model_constants(const std::string& chem_code) {
    ModelConstants c;
    if (chem_code == "AMA") {
        c.density_switch = 1;
        c.richardson_switch = 0;
    }
    return c;
}

std::string option_words(const ModelSwitches& s) {
    std::string out;
    if (s.passive_wind) out += kOptionPassiveWind;
    if (s.dense_vertical) out += std::string(out.empty() ? "" : " ") + kOptionDenseVertical;
    return out;
}

std::string set_option_words(ModelSwitches& s, const std::string& words) {
    ModelSwitches t = s;
    std::string word;
    auto take = [&]() -> bool {
        if (word.empty()) return true;
        std::string w;
        for (char ch : word) w += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (w == kOptionPassiveWind) t.passive_wind = true;
        else if (w == kOptionDenseVertical) t.dense_vertical = true;
        else return false;
        word.clear();
        return true;
    };
    for (char ch : words) {
        if (ch == ' ' || ch == ',' || ch == '\t') {
            if (!take()) return word;
        } else {
            word += ch;
        }
    }
    if (!take()) return word;
    s = t;
    return "";
}

}  // namespace model
