#include "support/e2e.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace morvo::test {

namespace {

struct Child {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

// Starts MORVO_BINARY with its standard input from `input`, its standard
// output and error into pipes.
Child spawn(const std::vector<std::string>& args, const std::vector<std::string>& environment,
            const std::filesystem::path& working_directory, int input) {
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    dup2(input, 0);
    if (!working_directory.empty() && chdir(working_directory.c_str()) != 0) _exit(126);
    close(out_pipe[0]);
    close(err_pipe[0]);
    std::vector<char*> argv;
    std::string binary = MORVO_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> a = args;
    for (std::string& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    execve(binary.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  return {pid, out_pipe[0], err_pipe[0]};
}

// Reads standard output and error (where still open) to their ends, then
// reaps the child.
BinaryRun collect(pid_t pid, int out, int err) {
  BinaryRun run;
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* sinks[2] = {&run.standard_output, &run.standard_error};
  int open_pipes = 0;
  for (const pollfd& f : fds) open_pipes += f.fd >= 0 ? 1 : 0;
  while (open_pipes > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[k]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open_pipes;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace

BinaryRun runBinary(const std::vector<std::string>& args,
                    const std::vector<std::string>& environment,
                    const std::filesystem::path& working_directory) {
  const int devnull = open("/dev/null", O_RDONLY);
  const Child child = spawn(args, environment, working_directory, devnull);
  close(devnull);
  return collect(child.pid, child.out, child.err);
}

RunningBinary::RunningBinary(const std::vector<std::string>& args,
                             const std::vector<std::string>& environment,
                             const std::filesystem::path& working_directory) {
  int in_pipe[2];
  // The run must not hold the write end itself: it reads to the end only
  // when the test closes it.
  if (pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const Child child = spawn(args, environment, working_directory, in_pipe[0]);
  close(in_pipe[0]);
  pid_ = child.pid;
  input_ = in_pipe[1];
  output_ = child.out;
  error_ = child.err;
}

RunningBinary::~RunningBinary() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    finish();
  }
}

void RunningBinary::signal(int signal_number) const {
  kill(pid_, signal_number);
}

bool RunningBinary::signalAnotherThread(int signal_number) const {
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    const pid_t thread = static_cast<pid_t>(std::stol(task.path().filename().string()));
    if (thread != pid_) return syscall(SYS_tgkill, pid_, thread, signal_number) == 0;
  }
  return false;
}

std::string RunningBinary::readLineThenClose() {
  std::string line;
  char c = 0;
  while (read(output_, &c, 1) == 1 && c != '\n') line += c;
  close(output_);
  output_ = -1;
  return line;
}

void RunningBinary::closeStandardError() {
  close(error_);
  error_ = -1;
}

bool RunningBinary::waitsForAFifo() const {
  std::ifstream wchan("/proc/" + std::to_string(pid_) + "/wchan");
  std::string where;
  std::getline(wchan, where);
  return where == "wait_for_partner";
}

BinaryRun RunningBinary::finish() {
  BinaryRun run = collect(pid_, output_, error_);
  pid_ = -1;
  close(input_);
  return run;
}

bool waitFor(const std::function<bool()>& ready) {
  for (int look = 0; look < 6000; ++look) {
    if (ready()) return true;
    usleep(10'000);
  }
  return false;
}

ShippedDataScratch::ShippedDataScratch() {
  std::filesystem::create_directories(dir / "data");
  for (const char* name : {"brox.wav", "vok^49.gif"}) {
    std::filesystem::copy_file(shippedAsset(name), dir / "data" / name);
  }
}

std::vector<uint8_t> bytesOf(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::vector<std::string> headlessArgs(const std::filesystem::path& data,
                                      const std::filesystem::path& capture,
                                      const std::filesystem::path& trace) {
  return {"--headless", "--dir",        data.string(),  "--capture", capture.string(),
          "--trace",    trace.string(), "--start-time", "12:00:00"};
}

std::vector<TraceEvent> readTrace(const std::filesystem::path& path) {
  std::ifstream f(path);
  std::vector<TraceEvent> events;
  for (std::string line; std::getline(f, line);) {
    TraceEvent e = nlohmann::json::parse(line, nullptr, false);
    if (!e.is_object()) {
      ADD_FAILURE() << path << ": not a JSON object: " << line;
      continue;
    }
    events.push_back(std::move(e));
  }
  return events;
}

std::vector<TraceEvent> eventsNamed(const std::vector<TraceEvent>& trace, const std::string& ev) {
  std::vector<TraceEvent> out;
  for (const TraceEvent& e : trace) {
    if (e.at("ev") == ev) out.push_back(e);
  }
  return out;
}

double timeOf(const TraceEvent& e) {
  return e.at("t").get<double>();
}

std::string bytesOf(const TraceEvent& e, const std::string& field) {
  const std::string utf8 = e.at(field).get<std::string>();
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    if (lead < 0x80 || i + 1 == utf8.size()) {
      bytes += static_cast<char>(lead);
    } else {
      bytes += static_cast<char>(((lead & 0x03) << 6) | (static_cast<uint8_t>(utf8[++i]) & 0x3F));
    }
  }
  return bytes;
}

Image readPng(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Image out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return Image{};
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}

std::vector<uint8_t> readRgbaPng(const std::filesystem::path& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return rgba;
}

bool writePng(const std::filesystem::path& path, int width, int height,
              const std::vector<uint8_t>& pixels, bool alpha) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

std::vector<Frame> framesOf(const std::filesystem::path& capture_dir) {
  std::vector<Frame> frames;
  for (const auto& entry : std::filesystem::directory_iterator(capture_dir / "frames")) {
    const std::string stem = entry.path().stem().string();
    Frame f;
    f.path = entry.path();
    f.ms = std::stoll(stem.substr(0, 8));
    // After the eight digits: nothing, "thenN" or an older capture's "-N".
    const std::size_t number = stem.find_first_of("0123456789", 8);
    f.index = number == std::string::npos ? 0 : std::stoi(stem.substr(number));
    frames.push_back(f);
  }
  std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) {
    return a.ms != b.ms ? a.ms < b.ms : a.index < b.index;
  });
  return frames;
}

Frame frameAt(const std::vector<Frame>& frames, double seconds) {
  Frame found;
  for (const Frame& f : frames) {
    if (static_cast<double>(f.ms) <= seconds * 1000.0) found = f;
  }
  return found;
}

}  // namespace morvo::test
