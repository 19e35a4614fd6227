// The screen manager's own work per record: 10 000 framed records, a mix of
// what dispmod sends in a session (messages, display of fields and list rows,
// exit keys, recover), through the splitter and the interpreter.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "screen/session.h"
#include "screen/splitter.h"

namespace {

std::string records(int n) {
    const char* texts[] = {
        "MESSAGE,PERFORMING DISPERSION CALCULATIONS",
        "display,copyfile,=RUN1.DAT    ",
        "display,list,          3,=CASE3.DAT     CASE3.PLT   ",
        "exit,RET=N,upa=p,dna=n,FK2=A,ESC=V,FK9=A",
        "recover,pltfile",
        "select,-,*",
        "select,+,copyfile,pltfile",
        "message,                                                   ",
    };
    std::string out;
    for (int i = 0; i < n; ++i) out += std::string(" \x13\xFF\x01") + texts[i % 8] + "\x01\r\n";
    return out;
}

void BM_SplitAndInterpret10k(benchmark::State& state) {
    std::ifstream f(std::string(DM_BENCH_DATA) + "/SCREENS.LBR", std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    const scrmgr::Library lib = scrmgr::parse_library(text.str()).lib;
    const std::string bytes = records(10000);
    for (auto _ : state) {
        scrmgr::Session s;
        set_library(s, lib);
        apply(s, scrmgr::parse_command("use,END.AID"));
        apply(s, scrmgr::parse_command("open,end-2m.aid"));
        scrmgr::Splitter sp;
        std::vector<scrmgr::Item> items;
        items.reserve(10000);
        // Pieces of 4 KiB, as reads from the pipe give them.
        for (std::size_t at = 0; at < bytes.size(); at += 4096)
            feed(sp, std::string_view(bytes).substr(at, 4096), items);
        std::size_t replies = 0;
        for (const scrmgr::Item& it : items)
            if (it.kind == scrmgr::Item::Command)
                replies += apply(s, scrmgr::parse_command(it.text)).kind == scrmgr::Outcome::Reply;
        benchmark::DoNotOptimize(replies);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SplitAndInterpret10k)->Unit(benchmark::kMillisecond);

}  // namespace
