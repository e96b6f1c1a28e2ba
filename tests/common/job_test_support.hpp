/*
 * Supplies a job context whose callbacks are backed by the members of one object, so a test can
 * run a job without a real service or user interface. Requests, message boxes and deletions are
 * recorded for checking afterwards, while the language names and the answer are read at each call
 * and may be changed between calls.
 */
#pragma once

#include "deck_builder.hpp"
#include "job.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::testing {

// A job whose service answers "<text>-T" and records every request.
struct fake_job
{
    struct request
    {
        std::string text, source, target;
    };
    std::vector<request> requests;
    std::vector<std::pair<std::string, std::string>> boxes;
    std::vector<std::string> deleted;
    std::ostringstream console;
    std::string source = "自动检测";
    std::string target = "简体中文";
    std::function<std::string(const std::string&)> answer = [](const std::string& text) { return text + "-T"; };
    job_context context;

    // The callbacks capture this, so the object must stay in place: a copy's context would still
    // write to the original.
    fake_job()
    {
        context.translate = [this](const std::string& text, const std::string& from, const std::string& to) {
            // Recorded before answering, so a request whose answer throws is still listed.
            requests.push_back({text, from, to});
            return answer(text);
        };
        context.source_name = [this] { return source; };
        context.target_name = [this] { return target; };
        context.show_info = [this](const std::string& title, const std::string& message) {
            boxes.emplace_back(title, message);
        };
        context.convert_legacy = [](const std::string& path) -> converted_copy {
            throw translation_error("convert \"" + path + "\": no converter in this test");
        };
        context.delete_file = [this](const std::string& path) {
            deleted.push_back(path);
            velmora::delete_file(path);
        };
        context.console = console;
    }
};

} // namespace velmora::testing
