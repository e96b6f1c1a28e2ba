/*
 * Builds decks for the benchmarks as slide XML in strings and writes each one out as a zip
 * package. Each writer joins runs, boxes or tables into the shapes of a slide, wraps them with
 * slide_xml, and passes the slides through deck_parts to write_zip. The media writer goes one step
 * further: it reopens the finished package with libzip and adds its entries. The writers share no
 * state, and the slide texts and media bytes follow from the arguments alone.
 */
#include "big_deck.hpp"

#include "deck_builder.hpp"

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

void write_big_deck(const std::string& path, int slides, bool text_boxes)
{
    using velmora::testing::run_xml;
    // Boxes and cells share this block, which is far longer than the text of the run it goes with.
    const std::string properties =
        R"(<a:rPr lang="en-US" sz="1800" b="0" dirty="0"><a:solidFill><a:srgbClr val="1F3864"/></a:solidFill>)"
        R"(<a:latin typeface="Calibri" panose="020F0502020204030204" pitchFamily="34" charset="0"/>)"
        R"(<a:ea typeface="Microsoft YaHei" panose="020B0503020204020204" pitchFamily="34" charset="-122"/>)"
        R"(<a:cs typeface="Calibri" panose="020F0502020204030204" pitchFamily="34" charset="0"/></a:rPr>)";
    std::vector<std::string> slide_parts;
    for (int s = 0; s < slides; ++s) {
        std::string shapes;
        // Counts across the boxes and cells of one slide and starts again on the next. With text
        // boxes, the box runs take 0 to 59 and the 20 cells 60 to 79; a cell's second run takes no
        // number. Cell texts therefore repeat from slide to slide, while box texts also carry the
        // slide's number.
        int run = 0;
        for (int box = 0; box < (text_boxes ? 4 : 0); ++box) {
            std::string paragraphs;
            for (int p = 0; p < 5; ++p) {
                paragraphs += R"(<a:p><a:pPr marL="342900" indent="-342900"><a:buFont typeface="Arial"/>)"
                              R"(<a:buChar char="&#8226;"/></a:pPr>)";
                for (int r = 0; r < 3; ++r)
                    paragraphs += run_xml("Slide " + std::to_string(s) + " run " + std::to_string(run++) +
                                              " says something worth translating",
                                          properties);
                paragraphs += R"(<a:endParaRPr lang="en-US" dirty="0"/></a:p>)";
            }
            // A box of 8 x 2 inches, as a text box drawn in PowerPoint has: its frame is laid out and fitted.
            std::string text_box = velmora::testing::text_box(
                paragraphs, R"(<a:bodyPr wrap="square" rtlCol="0"><a:spAutoFit/></a:bodyPr>)");
            // The nine characters replaced are exactly the empty <p:spPr/> that text_box must have
            // written; without it, find gives npos and replace throws. At 914400 units an inch,
            // 7315200 is 8 inches and 1828800 is 2.
            text_box.replace(
                text_box.find("<p:spPr/>"), 9,
                R"(<p:spPr><a:xfrm><a:off x="457200" y="457200"/><a:ext cx="7315200" cy="1828800"/></a:xfrm>)"
                R"(<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr>)");
            shapes += text_box;
        }
        std::vector<std::vector<std::string>> rows(4);
        for (auto& row : rows) {
            for (int c = 0; c < 5; ++c)
                row.push_back("<a:p>" + run_xml("Cell " + std::to_string(run++), properties) +
                              run_xml(" and more", properties) + "</a:p>");
        }
        shapes += velmora::testing::table_frame(rows);
        slide_parts.push_back(velmora::testing::slide_xml(shapes));
    }
    velmora::testing::write_zip(path, velmora::testing::deck_parts(slide_parts));
}

void write_crowded_deck(const std::string& path, int attributes, int runs)
{
    // Each attribute brings its own leading space, so the string can be inserted straight after
    // the nine characters of the tag's name. The numbers keep the names apart, because XML refuses
    // the same attribute twice on one element: two give f0="1" f1="1".
    std::string crowd;
    for (int i = 0; i < attributes; ++i)
        crowd += " f" + std::to_string(i) + "=\"1\"";
    std::string shapes;
    for (int r = 0; r < runs; ++r)
        shapes +=
            velmora::testing::text_box("<a:p>" + velmora::testing::run_xml("run " + std::to_string(r)) + "</a:p>");
    std::string slide = velmora::testing::slide_xml(shapes);
    // The attributes go on the shape tree, above every run.
    slide.insert(slide.find("<p:spTree") + 9, crowd);
    velmora::testing::write_zip(path, velmora::testing::deck_parts({slide}));
}

void write_memory_deck(const std::string& path, const std::string& kind, int slides, int megabytes, int runs)
{
    using velmora::testing::run_xml;
    using velmora::testing::slide_xml;
    using velmora::testing::text_box;
    // The cast comes first so that the product is computed in size_t: as an int it would overflow
    // from 2148 megabytes on.
    const size_t bytes = static_cast<size_t>(megabytes) * 1000 * 1000;
    std::vector<std::string> slide_parts;
    if (kind == "tiny") {
        // Each element is four bytes, so one megabyte holds 250,000 of them and the loop ends
        // exactly at the reserved size. The string is built once and copied into each slide.
        std::string flood;
        flood.reserve(bytes);
        while (flood.size() < bytes)
            flood += "<x/>";
        for (int s = 0; s < slides; ++s)
            slide_parts.push_back(slide_xml(text_box("<a:p>" + run_xml("before") + "</a:p>") + flood));
    } else if (kind == "long") {
        // One run to translate, and the slide's bulk in a description: the whole slide is written again.
        std::string shapes =
            text_box("<a:p>" + run_xml("hello") + "</a:p>") + R"(<p:sp><p:nvSpPr><p:cNvPr id="9" name="big" descr=")";
        // Fills the descr value left open above; the next piece starts with the quote that closes
        // it.
        shapes.append(bytes, 'w');
        shapes += R"("/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/></p:sp>)";
        slide_parts.push_back(slide_xml(shapes));
    } else {
        // Any kind other than the two above lands here. The slides are identical, one box with a
        // paragraph for each run, so every text recurs on each slide.
        std::string paragraphs;
        for (int r = 0; r < runs; ++r)
            paragraphs += "<a:p>" + run_xml("run " + std::to_string(r)) + "</a:p>";
        for (int s = 0; s < slides; ++s)
            slide_parts.push_back(slide_xml(text_box(paragraphs)));
    }
    velmora::testing::write_zip(path, velmora::testing::deck_parts(slide_parts));
}

void write_media_deck(const std::string& path, int megabytes)
{
    using velmora::testing::run_xml;
    std::vector<std::string> slides;
    for (int s = 0; s < 5; ++s)
        slides.push_back(velmora::testing::slide_xml(
            velmora::testing::text_box("<a:p>" + run_xml("Slide " + std::to_string(s) + " shows a clip") + "</a:p>")));
    velmora::testing::write_zip(path, velmora::testing::deck_parts(slides));

    int error = 0;
    // Flags of 0 open an existing archive and never create one, so write_zip must have finished
    // the package first.
    zip_t* archive = zip_open(path.c_str(), 0, &error);
    if (!archive)
        throw std::runtime_error("cannot reopen " + path);
    unsigned long long state = 0x9E3779B97F4A7C15ull; // bytes that look random, so nothing would deflate them
    // 250 megabytes become media1 and media2 of 100 and media3 of 50; zero or less adds no entry.
    for (int left = megabytes, n = 1; left > 0; left -= 100, ++n) {
        const size_t size = static_cast<size_t>(std::min(left, 100)) * 1000 * 1000;
        auto* bytes = static_cast<unsigned char*>(std::malloc(size));
        for (size_t i = 0; i < size; ++i) {
            // A linear congruential step modulo 2^64. The top byte is taken because the low bits
            // of such a generator repeat after short periods. The state runs on from entry to
            // entry, so their contents differ.
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            bytes[i] = static_cast<unsigned char>(state >> 56);
        }
        // The final 1 hands the buffer to libzip, which releases it with free, hence malloc above.
        // The data is read only at zip_close, so all the entries stay in memory until then.
        zip_source_t* source = zip_source_buffer(archive, bytes, size, 1);
        const zip_int64_t index =
            zip_file_add(archive, ("ppt/media/media" + std::to_string(n) + ".mp4").c_str(), source, 0);
        if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0)
            throw std::runtime_error("cannot add media to " + path);
    }
    // libzip writes the archive here, so a full disk, for example, shows up only in this result.
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write " + path);
}
