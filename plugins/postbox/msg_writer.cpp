/*
 * Turns a message record into file bytes and puts them into a netmail directory under a new
 * number. SaveStoredMessage checks the text and the directory, has BuildStoredMessage lay out
 * header, kludges and text in memory, and writes them through TempFile before it looks for a
 * number. The number is claimed by link(), so the highest number found is only a starting point
 * and the link decides. TempFile's destructor removes the temporary name on success and failure
 * alike; after a successful link the data lives on under the message's name.
 */
#include "plugins/postbox/msg_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/bytes.h"
#include "platform/dirsearch.h"
#include "platform/dospath.h"
#include "platform/strings.h"
#include "plugins/ftninfo/ftn_address.h"
#include "plugins/postbox/msg_format.h"

namespace korvina::postbox {

namespace {

// Header fields this writer fills beyond the ones the reader decodes.
constexpr size_t kDestZoneAt = 176;
constexpr size_t kOrigZoneAt = 178;
constexpr size_t kDestPointAt = 180;
constexpr size_t kOrigPointAt = 182;
// Stored-message numbers stay within what the lastread file can hold.
constexpr int kMaxNumber = kMaxStoredNumber;

// `b` must already reach past `at` + 1; BuildStoredMessage sizes it to the whole header before the
// first call.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    platform::StoreU16(&b[at], v);
}

void PutText(std::vector<uint8_t>& b, size_t at, size_t size, std::string_view text) {
    // One byte of the field is kept back, and as the header starts out zeroed, even a clipped text
    // ends with a NUL.
    text = text.substr(0, std::min(text.size(), size - 1));
    std::memcpy(&b[at], text.data(), text.size());
}

std::string Kludge(const std::string& line) {
    // The literal is kept apart from `line`: a hex escape takes in every hex digit that follows
    // it.
    return "\x01" + line + "\r";
}

std::string NoPoint(const FtnAddress& a) {
    return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
}

std::string Describe(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return "the disk is full";
        case EACCES:
        case EPERM:
        case EROFS:
            return "the netmail directory cannot be written";
        case ENOENT:
        case ENOTDIR:
            return "the netmail directory is not there";
        default:
            return std::strerror(error);
    }
}

// A temporary file that is removed unless it was linked to its name.
class TempFile {
  public:
    explicit TempFile(std::string directory) : directory_(std::move(directory)) {}
    ~TempFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    int Create() {
        // The link needs both names on one file system, hence the same directory. The name does
        // not end in .msg, so the search for message files passes over it.
        std::string pattern = directory_ + "/.korvina-new-XXXXXX";
        fd_ = ::mkstemp(pattern.data());
        // path_ is still empty here, so the destructor has nothing to unlink after a failed
        // create.
        if (fd_ < 0)
            return errno;
        path_ = pattern;
        return 0;
    }
    int Write(const std::vector<uint8_t>& bytes) {
        size_t done = 0;
        // write() may take only part of the bytes or be interrupted by a signal; the loop goes on
        // from `done` until all are out.
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += static_cast<size_t>(n);
        }
        // The data is forced to disk before the caller links the file, so that a message name is
        // not given to contents still waiting to be written.
        if (::fsync(fd_) != 0)
            return errno;
        const int fd = fd_;
        // Cleared before close() so that the destructor does not close the same descriptor again,
        // even when close() reports an error.
        fd_ = -1;
        if (::close(fd) != 0)
            return errno;
        return 0;
    }
    const std::string& Path() const { return path_; }

  private:
    std::string directory_;
    std::string path_;
    int fd_ = -1;
};

}  // namespace

uint16_t StoredAttributes(uint32_t mode) {
    // Mode 0 ends up as 0x0101, private and local; a mode of crash alone gives 0x0102, without
    // private.
    if (mode == 0)
        mode = KORVINA_MSG_PRIVATE;
    struct Bit {
        uint32_t jam;
        uint16_t stored;
    };
    static constexpr Bit kBits[] = {
        {KORVINA_MSG_PRIVATE, 0x0001},     {KORVINA_MSG_CRASH, 0x0002},
        {KORVINA_MSG_READ, 0x0004},        {KORVINA_MSG_SENT, 0x0008},
        {KORVINA_MSG_FILEATTACH, 0x0010},  {KORVINA_MSG_INTRANSIT, 0x0020},
        {KORVINA_MSG_ORPHAN, 0x0040},      {KORVINA_MSG_KILLSENT, 0x0080},
        {KORVINA_MSG_LOCAL, 0x0100},       {KORVINA_MSG_HOLD, 0x0200},
        {KORVINA_MSG_FILEREQUEST, 0x0800}, {KORVINA_MSG_RECEIPTREQ, 0x1000},
    };
    uint16_t word = 0x0100;  // written here: local
    for (const Bit& b : kBits)
        if (mode & b.jam)
            word = static_cast<uint16_t>(word | b.stored);
    return word;
}

std::string StoredDate(const std::tm& t) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[32];
    // tm_year counts from 1900, so 2024 is 124 and prints as 24. The double modulo keeps the month
    // index within 0 to 11 even for a negative tm_mon: -1 gives 11, "Dec".
    std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:%02d", t.tm_mday,
                  kMonths[(t.tm_mon % 12 + 12) % 12], t.tm_year % 100, t.tm_hour, t.tm_min,
                  t.tm_sec);
    return text;
}

std::string AddressKludges(const FtnAddress& from, const FtnAddress& to) {
    // The destination comes first. From 2:240/1.5 to 1:105/6 this gives "INTL 1:105/6 2:240/1",
    // then "FMPT 5" and no TOPT, as the receiving point is 0.
    std::string out = Kludge("INTL " + NoPoint(to) + " " + NoPoint(from));
    if (from.point != 0)
        out += Kludge("FMPT " + std::to_string(from.point));
    if (to.point != 0)
        out += Kludge("TOPT " + std::to_string(to.point));
    return out;
}

std::vector<uint8_t> BuildStoredMessage(const MessageRecord& r, uint32_t mode,
                                        const std::tm& local) {
    std::string text = AddressKludges(r.from, r.to);
    if (r.text)
        text += r.text;
    // Zeroed at full header size, so fields not set below read as 0 and the text appended later
    // starts right at kHeaderSize.
    std::vector<uint8_t> b(kHeaderSize, 0);
    PutText(b, kFromAt, kFromSize, platform::FieldText(r.fromName, sizeof r.fromName));
    PutText(b, kToAt, kToSize, platform::FieldText(r.toName, sizeof r.toName));
    PutText(b, kSubjectAt, kSubjectSize, platform::FieldText(r.subject, sizeof r.subject));
    PutText(b, kDateAt, kDateSize, StoredDate(local));
    Put16(b, kDestNodeAt, r.to.node);
    Put16(b, kOrigNodeAt, r.from.node);
    Put16(b, kOrigNetAt, r.from.net);
    Put16(b, kDestNetAt, r.to.net);
    Put16(b, kDestZoneAt, r.to.zone);
    Put16(b, kOrigZoneAt, r.from.zone);
    Put16(b, kDestPointAt, r.to.point);
    Put16(b, kOrigPointAt, r.from.point);
    Put16(b, kAttributesAt, StoredAttributes(mode));
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    return b;
}

int HighestNumber(const std::string& directory) {
    std::string base = directory;
    if (!base.empty() && base.back() != '\\' && base.back() != '/')
        base += '\\';
    int highest = 0;
    for (const std::string& name : platform::FindFiles(base + "*.msg")) {
        const std::string_view file = platform::FileNamePart(name);
        int n = 0;
        size_t i = 0;
        // Stops once n passes kMaxNumber, which also keeps n from overflowing on a long run of
        // digits.
        while (i < file.size() && file[i] >= '0' && file[i] <= '9' && n <= kMaxNumber)
            n = n * 10 + (file[i++] - '0');
        // The digits must reach right up to the four-character extension: "12.msg" has i = 2 and
        // size 6, while "12a.msg" fails the test, as does a number cut short by the limit.
        if (i > 0 && i + 4 == file.size() && n <= kMaxNumber && n > highest)
            highest = n;
    }
    return highest;
}

SaveResult SaveStoredMessage(const std::string& directory, const MessageRecord& record,
                             uint32_t mode, std::time_t now,
                             const std::function<void(int)>& beforeLink) {
    SaveResult result;
    if (!record.text) {
        result.error = "the message has no text";
        return result;
    }
    std::string dir = platform::HostPath(directory);
    // Stops at one character so that the root directory stays "/".
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        result.error = "The netmail directory " + dir + " is not there.";
        return result;
    }
    std::tm local{};
    localtime_r(&now, &local);
    const std::vector<uint8_t> bytes = BuildStoredMessage(record, mode, local);

    TempFile temp(dir);
    int error = temp.Create();
    if (error == 0)
        error = temp.Write(bytes);
    if (error != 0) {
        result.error = "The message could not be written: " + Describe(error) + ".";
        return result;
    }
    // 1.msg is where tossers keep their high-water mark: new mail starts at 2.
    for (int n = std::max(2, HighestNumber(directory) + 1); n <= kMaxNumber; ++n) {
        if (beforeLink)
            beforeLink(n);
        const std::string name = dir + "/" + std::to_string(n) + ".msg";
        if (::link(temp.Path().c_str(), name.c_str()) == 0) {
            result.number = n;
            return result;  // the temporary name goes with `temp`
        }
        // EEXIST means the name is already taken, so the next number is tried; any other error
        // would not go away with another number and ends the save.
        if (errno != EEXIST) {
            result.error = "The message could not be stored: " + Describe(errno) + ".";
            return result;
        }
    }
    result.error = "The netmail directory has no free message number left.";
    return result;
}

}  // namespace korvina::postbox
