/*
 * Ties a text stream to a file buffer it owns and turns a failed open into an exception.
 */
#include "Pakettor/RunLog.h"

#include <cerrno>

#include "Lang/ErrnoException.h"
#include "Lang/Throw.h"

namespace {

constexpr const char* kSource = "Pakettor/RunLog";
constexpr int kLineOpenFailed = 26;

} // namespace

PKTG_RunLogStream::PKTG_RunLogStream() : PKTG_Ostream(&m_buffer)
{
}

PKTG_RunLogStream::~PKTG_RunLogStream() = default;

void PKTG_RunLogStream::open(const System::Path& path)
{
    Lang::String text = path.toString();
    if (m_buffer.open(text.c_str(), std::ios_base::out | std::ios_base::trunc) == nullptr) {
        // Saved first, because building the message text may change errno.
        int error = errno;
        LANG_THROW(kSource, kLineOpenFailed, Lang::ErrnoException("Failed to Open File \"" + text + "\"", error));
    }
    // Drops error bits set by writes made while no file was open.
    clear();
}

void PKTG_RunLogStream::close()
{
    m_buffer.close();
}
