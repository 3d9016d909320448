// hwr recog: recognises one ink file (a raw stroke file or InkML) with a capability key.
#include <cstdio>
#include <string>
#include <vector>

#include "HwrCommand.h"
#include "KitSession.h"
#include "hwrtool/InkFile.h"
#include "vra_hwr.h"

namespace {

// The pieces of a real-time writing: each stroke with its stroke end; the last also ends the
// writing. The points go over as they are, for the kit's validation to judge.
std::vector<std::vector<int16_t>> Pieces(const std::vector<int16_t> &data) {
    std::vector<std::vector<int16_t>> out;
    std::vector<int16_t> piece;
    // Walks (x, y) pairs; an odd trailing value is ignored. A writing-end point stops the walk
    // without being copied.
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        if (hwr_point_ends_writing(data[i], data[i + 1]))
            break;
        piece.push_back(data[i]);
        piece.push_back(data[i + 1]);
        // The stroke-end point stays in the piece it closes.
        if (hwr_point_ends_stroke(data[i], data[i + 1])) {
            out.push_back(piece);
            piece.clear();
        }
    }
    // Points after the last stroke end still form a final piece.
    if (!piece.empty())
        out.push_back(std::move(piece));
    if (!out.empty()) {
        // Only the last piece gets the writing end. Example: (1,2) stroke-end (3,4) stroke-end
        // writing-end gives two pieces, the second being (3,4), stroke end, writing end.
        out.back().push_back(HWR_MARK_X);
        out.back().push_back(HWR_WRITING_END_Y);
    }
    return out;
}

void Print(const HwrRecogResult &r) {
    for (uint32_t i = 0; i < r.count; ++i) {
        printf("%u\t%s", i + 1, r.items[i].text);
        // Values appear only when a candidate has any, e.g. "1<TAB>ab<TAB>[3,7]".
        if (r.items[i].value_count) {
            printf("\t[");
            for (uint32_t k = 0; k < r.items[i].value_count; ++k) {
                printf("%s%u", k ? "," : "", r.items[i].values[k]);
            }
            printf("]");
        }
        printf("\n");
    }
}

int RunRecog(HwrArgs &args) {
    // Stray positional arguments are a usage error as well.
    if (!args.Has("capkey") || !args.Has("ink") || !args.Positional().empty()) {
        fprintf(stderr, "hwr recog: needs --capkey KEY and --ink FILE\n");
        return ExitCode::kUsage;
    }
    // Same order as the choice names below, so the chosen index picks the format; index 0, auto,
    // is the default.
    static const hwrtool::InkFormat kFormats[] = {hwrtool::InkFormat::Auto, hwrtool::InkFormat::Raw,
                                                  hwrtool::InkFormat::InkML};
    size_t format = 0;
    if (!args.Choice("format", {"auto", "raw", "inkml"}, 0, &format)) {
        fprintf(stderr, "hwr recog: %s\n", DescribeArgError(args.error()).c_str());
        return ExitCode::kUsage;
    }
    hwrtool::StrokeBytes strokes;
    std::string error;
    if (!hwrtool::LoadStrokeFile(args.Get("ink"), kFormats[format], strokes, error)) {
        fprintf(stderr, "hwr recog: %s\n", error.c_str());
        return ExitCode::kInput;
    }

    std::string items;
    if (args.Has("candnum"))
        items = "candnum=" + args.Get("candnum");
    // Example: --candnum 3 --realtime gives "candnum=3,realtime=yes".
    if (args.Has("realtime"))
        items += std::string(items.empty() ? "" : ",") + "realtime=yes";
    KitSession kit(args);
    uint32_t id = 0;
    // A nonzero status means no session was started, so there is nothing to stop.
    if (int status = kit.StartSession(args.Get("capkey"), items, &id))
        return status;
    int code = 0;

    HwrRecogResult result{};
    if (args.Has("realtime")) {
        // Hand the writing over stroke by stroke, as a pen would; the last answer counts.
        for (const std::vector<int16_t> &piece : Pieces(strokes.data)) {
            // Frees the previous piece's answer before each call, so only the last answer is kept.
            vra_hwr_free_recog_result(&result);
            // The length is in bytes, two per int16 value.
            code = vra_hwr_recog(id, piece.data(), static_cast<uint32_t>(piece.size() * 2), nullptr,
                                 &result);
            if (code != 0)
                break;
        }
    } else {
        code = vra_hwr_recog(id, strokes.data.data(), strokes.lengthBytes, nullptr, &result);
    }
    // Reported as a request failure: setup hints are skipped and, without -v, the user is told to
    // rerun with it.
    int exit = code == 0 ? ExitCode::kOk : kit.Report("recognition", code, KitStep::kRequest);
    if (code == 0) {
        // No candidate is noted on stderr, but the exit status is still 0.
        if (result.count == 0)
            fprintf(stderr, "hwr recog: no candidate\n");
        Print(result);
    }
    // Reached on success and on recognition failure alike, once a session has started.
    vra_hwr_free_recog_result(&result);
    vra_hwr_session_stop(id);
    return exit;
}

}  // namespace

HWR_COMMAND(recog, "recognise an ink file: one candidate a line, best first",
            "hwr recog --capkey KEY --ink FILE [--format auto|raw|inkml] [--candnum N] "
            "[--realtime] [--config ITEMS] [--datapath DIR]",
            "capkey ink format candnum config", "realtime", RunRecog);
