// The message display's logic on a 16,384-line message: laying it out, and paging through
// it step by step (the scroll step plus preparing the text of every line the step draws);
// the look for colour codes that every message pays, decoding a coloured one, and wrapping.
#include "packet/ColourCodes.h"
#include "reading/MessageLayout.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using namespace zor;

// Quotes, tabs and plain lines of mail width, a tear line near the end, padded to blocks.
std::string LongMessage() {
    std::string text;
    for (std::size_t i = 0; i < MaxDisplayLines; ++i) {
        if (i == MaxDisplayLines - 3) {
            text += "--- ZOR/2";
        } else if (i % 5 == 0) {
            text += "AB> Quoted text from the message this one answers, line " + std::to_string(i);
        } else if (i % 7 == 0) {
            text += "\tIndented\twith tabs\tline " + std::to_string(i);
        } else {
            text += "Plain message text of the usual width for a QWK line " + std::to_string(i);
        }
        text += '\xE3';
    }
    text.append((128 - text.size() % 128) % 128, ' ');
    return text;
}

// A 1000 x 800 window at a 9 x 16 font: 50 lines a page.
DisplayView PageView(const MessageLayout& layout) {
    DisplayView view;
    view.m_lineCount = static_cast<int>(layout.m_lines.size());
    view.m_longest = layout.m_longest;
    view.m_width = 1000;
    view.m_height = 800;
    view.m_charWidth = 9;
    view.m_emIncrement = 9;
    view.m_descender = 4;
    view.m_lineHeight = 16;
    view.m_documentWidth = DocumentWidth(view.m_charWidth, view.m_longest);
    UpdateScrollLimits(view);
    return view;
}

// One page step: the step, then the text of every line on the new page.
int PageStep(DisplayView& view, const MessageLayout& layout, std::string& work) {
    const int step = VerticalStep(view, SB_PAGEDOWN, 0);
    view.m_topLine += step;
    const LineRange range = LinesToPaint(view, 0, view.m_height);
    std::size_t drawn = 0;
    for (int i = range.m_first; i < range.m_end; ++i) {
        drawn += PrepareLineText(layout.m_lines[std::size_t(i)], true, 4, work).size();
    }
    benchmark::DoNotOptimize(drawn);
    return step;
}

void BM_LayoutLongMessage(benchmark::State& state) {
    const std::string text = LongMessage();
    MessageLayout layout;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SplitMessageText(layout, text.data(), text.size()));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_LayoutLongMessage)->Unit(benchmark::kMillisecond);

// The same message with a colour change in every line, as boards send them.
std::string ColouredMessage() {
    std::string text;
    for (const char c : LongMessage()) {
        text += c;
        if (c == '\xE3') {
            text += "\x1B[1;33mBoard \x1B[0;36mcolours |07";
        }
    }
    return text;
}

void BM_LookForCodesInAPlainMessage(benchmark::State& state) {
    const std::string text = LongMessage();
    for (auto _ : state) {
        benchmark::DoNotOptimize(HasColourCodes(text));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_LookForCodesInAPlainMessage)->Unit(benchmark::kMillisecond);

void BM_DecodeColouredMessage(benchmark::State& state) {
    const std::string text = ColouredMessage();
    ColouredText decoded;
    for (auto _ : state) {
        DecodeColourCodes(text, decoded);
        benchmark::DoNotOptimize(decoded.m_text.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_DecodeColouredMessage)->Unit(benchmark::kMillisecond);

// A resize of a window 40 columns wide: every line is wrapped anew.
void BM_WrapLongMessage(benchmark::State& state) {
    const std::string text = LongMessage();
    MessageLayout source;
    SplitMessageText(source, text.data(), text.size());
    MessageLayout shown;
    for (auto _ : state) {
        WrapMessageLines(source, 40, false, shown);
        benchmark::DoNotOptimize(shown.m_lines.data());
    }
}
BENCHMARK(BM_WrapLongMessage)->Unit(benchmark::kMillisecond);

void BM_PageStep(benchmark::State& state) {
    const std::string text = LongMessage();
    MessageLayout layout;
    SplitMessageText(layout, text.data(), text.size());
    DisplayView view = PageView(layout);
    std::string work;
    for (auto _ : state) {
        if (PageStep(view, layout, work) == 0) {
            view.m_topLine = 0;
        }
    }
}
BENCHMARK(BM_PageStep)->Unit(benchmark::kMicrosecond);

// From the top to the last page, as holding Space does.
void BM_PageThroughLongMessage(benchmark::State& state) {
    const std::string text = LongMessage();
    MessageLayout layout;
    SplitMessageText(layout, text.data(), text.size());
    std::string work;
    int steps = 0;
    for (auto _ : state) {
        DisplayView view = PageView(layout);
        steps = 0;
        while (PageStep(view, layout, work) != 0) {
            ++steps;
        }
    }
    state.counters["steps"] = steps;
}
BENCHMARK(BM_PageThroughLongMessage)->Unit(benchmark::kMillisecond);

} // namespace
