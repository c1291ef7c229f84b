// abc2midi as a child process and FluidSynth as an offline renderer. The
// synthesizer is driven directly from the parsed MIDI events with no player
// thread or clock, so the same song always gives the same samples.

#include "tools/halcyra-tool/ScoreRender.h"

#include "tools/assetlib/audio/MidiFile.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// A score that keeps abc2midi busy this long is refused rather than waited on.
constexpr int kConverterSeconds = 30;

// Turns ABC score text into MIDI and MIDI events into stereo samples. ConvertScoreToMidi writes
// the score into a CPrivateFolder, whose destructor removes the folder on every return. It forks
// abc2midi there with output captured in a log and polls the child against a time limit. It then
// judges the result by the log's Error lines and the exit status before reading score.mid.
// RenderMidiSong checks the soundfont header, silences FluidSynth logging and configures one
// synthesizer. It walks the events in list order, sending each one once its frame is reached and
// rendering audio between events in blocks of at most 4096 frames.
class CPrivateFolder
{
  public:
    CPrivateFolder()
    {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string pattern = (base / "halcyra-score-XXXXXX").string();
        // mkdtemp replaces the XXXXXX with unique characters and creates the folder; on failure
        // m_path stays empty, which callers test. If the temporary directory cannot be found, /tmp
        // is used.
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~CPrivateFolder()
    {
        std::error_code ec;
        // Removes the whole folder and its contents, ignoring errors, and does nothing when
        // creation failed.
        if (!m_path.empty()) fs::remove_all(m_path, ec);
    }
    CPrivateFolder(const CPrivateFolder&) = delete;
    CPrivateFolder& operator=(const CPrivateFolder&) = delete;
    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};

bool ReadWhole(const std::string& path, std::string* out)
{
    std::ifstream in(path, std::ios::binary);
    // Returns false only when the file cannot be opened; an empty file gives an empty string.
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

// The first line abc2midi marks as an error, or "".
std::string FirstError(const std::string& log)
{
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("Error", 0) == 0) return line;
    return "";
}

// Runs abc2midi in folder with the argv given; its output goes to log. The
// exit status, 127 when it could not be started, -1 when it had to be stopped.
int RunConverter(const std::string& folder, std::vector<std::string> args, const std::string& logPath)
{
    // Everything the child needs is prepared before the fork.
    std::vector<char*> argv;
    // data() gives the writable char pointers execvp takes; args is a by-value copy that lives
    // until this function returns.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0)
    {
        // O_CLOEXEC closes only the original descriptor on exec; the dup2 copies made as stdout
        // and stderr stay open for abc2midi.
        int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // Exit 126 means the log could not be opened or the folder entered; the caller then
        // reports it as a plain failed status.
        if (log < 0 || chdir(folder.c_str()) != 0) _exit(126);
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        // Standard input comes from /dev/null, so abc2midi cannot wait on the terminal.
        int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (devnull >= 0) dup2(devnull, STDIN_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    const timespec pause = {0, 10 * 1000 * 1000};
    // The loop polls every 10 ms, and kConverterSeconds * 100 polls gives about 30 s before the
    // child is killed.
    for (int waited = 0;; ++waited)
    {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return -1;
        if (waited >= kConverterSeconds * 100)
        {
            kill(pid, SIGKILL);
            // After SIGKILL the blocking waitpid reaps the child, so no zombie is left.
            waitpid(pid, &status, 0);
            return -1;
        }
        nanosleep(&pause, nullptr);
    }
    // A child ended by a signal yields -1, the same as a timeout.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Fail(std::string* error, const std::string& why)
{
    *error = why;
    return false;
}

void Silent(int, const char*, void*) {}

// True when path is a readable SoundFont 2 file (a RIFF form of type sfbk).
bool IsSoundFont(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    if (!in)
        return Fail(error, "soundfont '" + path + "' cannot be read (install timgm6mb-soundfont or give --soundfont)");
    // Bytes 0..3 must be RIFF and bytes 8..11 sfbk, with the chunk size in between; a file shorter
    // than 12 bytes fails the read.
    if (!in.read(head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "sfbk", 4) != 0)
        return Fail(error, "'" + path + "' is not a SoundFont 2 file");
    return true;
}

void Send(fluid_synth_t* synth, const SMidiEvent& e)
{
    // The low nibble of the status byte is the channel, and the high nibble is the message type.
    int channel = e.status & 0x0F;
    switch (e.status & 0xF0)
    {
    case 0x80: fluid_synth_noteoff(synth, channel, e.data1); break;
    case 0x90:
        // By MIDI convention a note-on with velocity 0 is a note-off.
        if (e.data2 == 0)
            fluid_synth_noteoff(synth, channel, e.data1);
        else
            fluid_synth_noteon(synth, channel, e.data1, e.data2);
        break;
    case 0xA0: fluid_synth_key_pressure(synth, channel, e.data1, e.data2); break;
    case 0xB0: fluid_synth_cc(synth, channel, e.data1, e.data2); break;
    case 0xC0: fluid_synth_program_change(synth, channel, e.data1); break;
    case 0xD0: fluid_synth_channel_pressure(synth, channel, e.data1); break;
    // data1 holds the low 7 bits and data2 the high 7 bits: data1 0, data2 0x40 gives 8192, the
    // centre.
    case 0xE0: fluid_synth_pitch_bend(synth, channel, e.data1 | e.data2 << 7); break;
    // System and meta statuses send nothing.
    default: break;
    }
}
} // namespace

bool ConvertScoreToMidi(const std::string& scoreText, std::vector<uint8_t>* midi, std::string* error)
{
    CPrivateFolder folder;
    if (folder.Path().empty()) return Fail(error, "cannot create a temporary folder");
    const std::string score = folder.Path() + "/score.abc";
    {
        std::ofstream out(score, std::ios::binary);
        if (!out.write(scoreText.data(), std::streamsize(scoreText.size())) || !out.flush())
            return Fail(error, "cannot write into the temporary folder");
    }
    const std::string logPath = folder.Path() + "/abc2midi.log";
    // The names are relative because the child changes into the folder.
    int status = RunConverter(folder.Path(), {"abc2midi", "score.abc", "-o", "score.mid"}, logPath);
    std::string log;
    // The log is read whatever the status, so its first Error line can explain a failure.
    ReadWhole(logPath, &log);
    if (status == 127) return Fail(error, "abc2midi cannot be started (install abcmidi)");
    if (status < 0) return Fail(error, "abc2midi did not finish within " + std::to_string(kConverterSeconds) + " s");
    // An Error line in the log takes precedence over the exit status in the message.
    std::string first = FirstError(log);
    if (!first.empty()) return Fail(error, "abc2midi: " + first);
    if (status != 0) return Fail(error, "abc2midi failed with status " + std::to_string(status));
    std::string bytes;
    if (!ReadWhole(folder.Path() + "/score.mid", &bytes) || bytes.empty())
        return Fail(error, "abc2midi made no MIDI file (a score needs a tune: X:, then K:)");
    midi->assign(bytes.begin(), bytes.end());
    return true;
}

bool RenderMidiSong(const SMidiSong& song, const SSongRenderOptions& options, std::vector<float>* stereo,
                    std::string* error)
{
    if (!IsSoundFont(options.soundfont, error)) return false;
    // The no-op handler is installed for every level and applies process-wide, not just to this
    // synth.
    for (int level = 0; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, Silent, nullptr);

    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return Fail(error, "FluidSynth cannot start");
    fluid_settings_setnum(settings, "synth.sample-rate", double(options.rate));
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_settings_setint(settings, "synth.polyphony", 256);
    fluid_settings_setnum(settings, "synth.gain", 0.5);
    fluid_settings_setint(settings, "synth.reverb.active", 1);
    fluid_settings_setint(settings, "synth.chorus.active", 1);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth)
    {
        delete_fluid_settings(settings);
        return Fail(error, "FluidSynth cannot start");
    }
    bool ok = fluid_synth_sfload(synth, options.soundfont.c_str(), 1) != FLUID_FAILED;
    if (ok)
    {
        // Total frames are the song plus its tail: 10 s at 32000 Hz with a 6 s tail gives 320000 +
        // 192000 = 512000 frames, which is 1024000 floats.
        const size_t total = size_t(std::llround(song.lengthSeconds * options.rate)) +
                             size_t(std::llround(options.tailSeconds * options.rate));
        stereo->assign(total * 2, 0.0f);
        size_t frame = 0, next = 0;
        while (frame < total)
        {
            // Every event whose rounded frame is at or before the current frame is sent before
            // rendering resumes. Events are taken in list order, and any event timed after the
            // total length is never sent.
            while (next < song.events.size() &&
                   size_t(std::llround(song.events[next].seconds * options.rate)) <= frame)
                Send(synth, song.events[next++]);
            size_t until = total;
            if (next < song.events.size())
                until = std::min(total, size_t(std::llround(song.events[next].seconds * options.rate)));
            while (frame < until)
            {
                int n = int(std::min<size_t>(until - frame, 4096));
                // Left and right share one buffer at offsets 2f and 2f + 1 with a stride of 2, so
                // the output is interleaved.
                fluid_synth_write_float(synth, n, stereo->data(), int(frame * 2), 2, stereo->data(),
                                        int(frame * 2 + 1), 2);
                frame += size_t(n);
            }
        }
    }
    // The synth is deleted before the settings it was built from, on success and failure alike.
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    if (!ok) return Fail(error, "FluidSynth cannot load the soundfont '" + options.soundfont + "'");
    return true;
}
