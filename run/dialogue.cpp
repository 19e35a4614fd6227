// STUB: placeholder until the end-of-run dialogue is built: acts as "quit".
#include "run/dialogue.h"
namespace run {
void end_of_run_dialogue(Console&, RunState&, DialogueState& ds, LimitRecord&, std::int32_t&) {
    ds.repeat_requested = false;
}
void write_rerun_batch(const RunState&, const DialogueState&) {}
}  // namespace run
