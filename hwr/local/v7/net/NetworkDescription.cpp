/*
 * Lookup tables for the description vocabulary: the text of each output label, the layer kind each
 * word makes, and the shipped description.
 */
#include "NetworkDescription.h"

namespace v7 {

const char *LabelText(int k) {
    static const char *const kLabels[kOutputSize] = {
        "*", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K",    "L", "M",
        "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y",    "Z", "a",
        "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",    "n", "o",
        "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "blank"};
    // An index outside [0, kOutputSize) gives an empty string.
    return k >= 0 && k < kOutputSize ? kLabels[k] : "";
}

bool LayerKindFromWord(const std::string &word, LayerKind *kind) {
    static const struct {
        const char *word;
        LayerKind kind;
    } kWords[] = {{"tanh", LayerKind::Tanh},
                  {"softsign", LayerKind::Softsign},
                  {"logistic", LayerKind::Logistic},
                  {"identity", LayerKind::Identity},
                  {"lstm", LayerKind::Lstm},
                  {"linear_lstm", LayerKind::LinearLstm},
                  {"softsign_lstm", LayerKind::SoftsignLstm}};
    // Words must match exactly, case included. An unknown word leaves *kind as it was.
    for (const auto &w : kWords)
        if (word == w.word) {
            *kind = w.kind;
            return true;
        }
    return false;
}

bool IsLstmKind(LayerKind kind) {
    return kind == LayerKind::Lstm || kind == LayerKind::LinearLstm ||
           kind == LayerKind::SoftsignLstm;
}

const NetworkDescription &ShippedNetworkDescription() {
    // Built once at the first call. Its default member values are what ships.
    static const NetworkDescription kShipped;
    return kShipped;
}

}  // namespace v7
