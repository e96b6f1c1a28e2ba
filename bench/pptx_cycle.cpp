// The package layer's whole cycle on a large deck: load, walk and rewrite every run, set every autofit, save.
//   pptx_cycle generate DECK.pptx [SLIDES [tables]]   writes the deck (default 1,000 slides, 100,000 runs); with
//                                            "tables" only the tables, whose cells are never laid out
//   pptx_cycle crowded DECK.pptx ATTRIBUTES  writes a one-slide deck of 20,000 runs under that many attributes
//   pptx_cycle memory DECK.pptx KIND SLIDES MEGABYTES RUNS   writes a deck that presses on the memory bound
//   pptx_cycle media DECK.pptx MEGABYTES     writes five text slides and that much stored media
//   pptx_cycle same-entries A.pptx B.pptx PREFIX   status 0 when the entries under PREFIX are stored alike
//   pptx_cycle run DECK.pptx OUT.pptx        times one cycle and reports the peak memory of the process
#include "big_deck.hpp"
#include "deck_builder.hpp"
#include "presentation.hpp"
#include "run_walk.hpp"

#include <sys/resource.h>

#include <chrono>
#include <iostream>
#include <iterator>

int main(int argc, char** argv)
{
    using namespace velmora::pptx;
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "generate") {
        write_big_deck(argv[2], argc > 3 ? std::stoi(argv[3]) : 1000, argc <= 4 || std::string(argv[4]) != "tables");
        return 0;
    }
    if (mode == "crowded" && argc > 3) {
        write_crowded_deck(argv[2], std::stoi(argv[3]), 20000);
        return 0;
    }
    if (mode == "memory" && argc > 6) {
        write_memory_deck(argv[2], argv[3], std::stoi(argv[4]), std::stoi(argv[5]), std::stoi(argv[6]));
        return 0;
    }
    if (mode == "media" && argc > 3) {
        write_media_deck(argv[2], std::stoi(argv[3]));
        return 0;
    }
    if (mode == "same-entries" && argc > 4) {
        const std::string prefix = argv[4];
        const auto under_prefix = [&prefix](const std::string& file) {
            auto entries = velmora::testing::stored_entries(file);
            for (auto at = entries.begin(); at != entries.end();)
                at = at->first.rfind(prefix, 0) == 0 ? std::next(at) : entries.erase(at);
            return entries;
        };
        const auto first = under_prefix(argv[2]);
        const bool same = !first.empty() && first == under_prefix(argv[3]);
        std::cout << (same ? "same " : "different ") << first.size() << " entries under " << prefix << "\n";
        return same ? 0 : 1;
    }
    if (mode != "run" || argc < 4) {
        std::cerr << "usage: pptx_cycle generate DECK.pptx [SLIDES] | pptx_cycle run DECK.pptx OUT.pptx\n";
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    presentation deck = load_presentation(argv[2]);
    const auto loaded = std::chrono::steady_clock::now();
    long long runs_done = 0;
    velmora::testing::for_each_run(
        deck,
        [&runs_done](const run& r) {
            set_run_text(r, run_text(r) + "(译文)");
            ++runs_done;
        },
        [](const text_frame& frame) { set_shrink_on_overflow(frame); });
    const auto walked = std::chrono::steady_clock::now();
    save_and_release(std::move(deck), argv[3]);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto since = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
    std::cout << "runs " << runs_done << "  seconds " << seconds << " (load " << since(start, loaded) << ", walk "
              << since(loaded, walked) << ", save " << since(walked, std::chrono::steady_clock::now()) << ")"
              << "  peak_MiB " << static_cast<double>(usage.ru_maxrss) / 1024.0 << "\n";
    return 0;
}
