// Side channel to the screen manager scrmgr. scrmgr names a descriptor of
// its own in DISPMOD_SCREEN_FD; when the variable is set, dispmod says there
// that the map picture is up (one line "picture <path>") just as it waits
// for Enter after the plot. Standard output carries nothing more than it
// always does. Without the variable nothing is written anywhere.
#pragma once

#include <filesystem>
#include <istream>
#include <streambuf>

namespace run {

// Sends "picture <path>" on the side channel, when there is one. Errors
// (no such descriptor, scrmgr gone) are ignored: the channel only informs.
void notify_picture(const std::filesystem::path& picture);

// Reads from `in`; the first time a character is asked for (the plot's
// Enter wait) it first sends the picture notice.
class PictureWaitBuf : public std::streambuf {
public:
    PictureWaitBuf(std::istream& in, std::filesystem::path picture) : in_(in), picture_(std::move(picture)) {}

protected:
    int_type underflow() override {
        notify();
        return in_.rdbuf()->sgetc();
    }
    int_type uflow() override {
        notify();
        return in_.rdbuf()->sbumpc();
    }

private:
    void notify() {
        if (!sent_) notify_picture(picture_);
        sent_ = true;
    }
    std::istream& in_;
    std::filesystem::path picture_;
    bool sent_ = false;
};

}  // namespace run
