// kelvash-slowdisk: a read-only passthrough file system that makes a fast folder (tmpfs) behave
// like a slow disk, so the reader can be measured cold on the disks game servers rent.
//
//   kelvash-slowdisk BACKING MOUNTPOINT [--latency-us N] [--iops N] [--mbps N] [--spinning]
//                    [--threads N] [-- FUSE options...]
//
// Every read request the kernel sends is served from BACKING and answered no earlier than the
// model allows:
//   --latency-us N  a fixed time per request; requests overlap, up to --threads at once (a queue)
//   --iops N        at most N requests start per second
//   --mbps N        at most N megabytes (1e6 bytes) per second pass, one request after the other
//   --spinning      one head serves one request at a time: a request that does not start where
//                   the last ended costs a seek and half a turn (7200 rpm), a short skip forward
//                   only the time for the skipped bytes to pass under the head; 150 MB/s. Of the
//                   requests waiting when the head is free, it takes the nearest one ahead of it
//                   (the lowest when none is ahead), as a disk's command queue and the system's
//                   elevator do: the daemon's threads hand requests over in whatever order they
//                   happen to run, and a head served in that order would seek between neighbours
//                   that read-ahead sent in order
// The file ".slowdisk-stats" in the root reads "requests R bytes B" since the mount.
// Runs in the foreground; unmount with `fusermount3 -u MOUNTPOINT`.

#define FUSE_USE_VERSION 35
#include <fuse.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <math.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static const char kStatsName[] = "/.slowdisk-stats";

struct Model {
  double latency;      // seconds per request
  double iops;         // requests per second, 0: no cap
  double bytesPerSec;  // 0: no cap
  int spinning;
};

// A request waiting for the spinning disk's head.
struct Request {
  uint64_t offset;
  size_t bytes;
  double arrival;
  double done;  // set when the head takes it
  int taken;
  pthread_cond_t wake;
  struct Request* next;
};

static struct {
  char backing[PATH_MAX];
  struct Model model;
  pthread_mutex_t lock;
  double nextStart;    // the earliest moment the next request may start (operations cap)
  double channelFree;  // when the bandwidth-capped channel or the head is free again
  uint64_t headAt;     // where the spinning disk's head ended its last transfer
  struct Request* waiting;  // for the head, in no order
  pthread_cond_t headWake;
  uint64_t requests;
  uint64_t bytes;
} g = {.lock = PTHREAD_MUTEX_INITIALIZER, .headWake = PTHREAD_COND_INITIALIZER};

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void SleepUntil(double when) {
  struct timespec t;
  t.tv_sec = (time_t)when;
  t.tv_nsec = (long)((when - (double)t.tv_sec) * 1e9);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, NULL) == EINTR) {
  }
}

// A 7200 rpm disk of some terabytes: half a turn is 4.17 ms; a seek across the whole surface
// 15 ms, across a few megabytes about 1 ms.
static double SpinningCost(uint64_t from, uint64_t to, size_t bytes) {
  const double rate = 150e6;
  const double transfer = (double)bytes / rate;
  if (to == from) return transfer;
  if (to > from && to - from <= (1u << 20)) return (double)(to - from) / rate + transfer;
  const double distance = to > from ? (double)(to - from) : (double)(from - to);
  return 1e-3 + 14e-3 * sqrt(distance / 4e12) + 4.17e-3 + transfer;
}

// The spinning disk's head: takes the waiting request nearest ahead of it, moves the model's
// clock on by what serving it costs, and waits for that moment before it takes the next, so that
// requests arriving meanwhile are among those it chooses from. The clock is the model's, not the
// moment this thread wakes, so a late wake-up costs the disk nothing.
static void* HeadLoop(void* unused) {
  (void)unused;
  pthread_mutex_lock(&g.lock);
  for (;;) {
    while (g.waiting == NULL) pthread_cond_wait(&g.headWake, &g.lock);
    struct Request** ahead = NULL;
    struct Request** lowest = NULL;
    for (struct Request** r = &g.waiting; *r != NULL; r = &(*r)->next) {
      if ((*r)->offset >= g.headAt && (ahead == NULL || (*r)->offset < (*ahead)->offset)) ahead = r;
      if (lowest == NULL || (*r)->offset < (*lowest)->offset) lowest = r;
    }
    struct Request** pick = ahead != NULL ? ahead : lowest;
    struct Request* request = *pick;
    *pick = request->next;
    const double begin = g.channelFree > request->arrival ? g.channelFree : request->arrival;
    g.channelFree = begin + SpinningCost(g.headAt, request->offset, request->bytes);
    g.headAt = request->offset + request->bytes;
    request->done = g.channelFree;
    request->taken = 1;
    pthread_cond_signal(&request->wake);
    const double until = g.channelFree;
    pthread_mutex_unlock(&g.lock);
    SleepUntil(until);
    pthread_mutex_lock(&g.lock);
  }
  return NULL;
}

static pthread_once_t gHeadStarted = PTHREAD_ONCE_INIT;
static void StartHead(void) {
  pthread_t head;
  if (pthread_create(&head, NULL, HeadLoop, NULL) != 0) abort();
  pthread_detach(head);
}

// When a request of `bytes` at `offset`, arriving now, is answered under the model.
static double Schedule(uint64_t offset, size_t bytes) {
  const double now = Now();
  pthread_mutex_lock(&g.lock);
  ++g.requests;
  g.bytes += bytes;
  double start = now;
  if (g.model.iops > 0) {
    if (g.nextStart > start) start = g.nextStart;
    g.nextStart = start + 1.0 / g.model.iops;
  }
  double done = start + g.model.latency;
  if (g.model.spinning) {
    pthread_once(&gHeadStarted, StartHead);
    struct Request request = {.offset = offset, .bytes = bytes, .arrival = start, .next = g.waiting};
    pthread_cond_init(&request.wake, NULL);
    g.waiting = &request;
    pthread_cond_signal(&g.headWake);
    while (!request.taken) pthread_cond_wait(&request.wake, &g.lock);
    pthread_cond_destroy(&request.wake);
    if (request.done > done) done = request.done;
  } else if (g.model.bytesPerSec > 0) {
    const double begin = g.channelFree > start ? g.channelFree : start;
    g.channelFree = begin + (double)bytes / g.model.bytesPerSec;
    if (g.channelFree > done) done = g.channelFree;
  }
  pthread_mutex_unlock(&g.lock);
  return done;
}

static void Backing(char* out, const char* path) { snprintf(out, PATH_MAX, "%s%s", g.backing, path); }

static int StatsText(char* out, size_t size) {
  pthread_mutex_lock(&g.lock);
  const int n = snprintf(out, size, "requests %llu bytes %llu\n", (unsigned long long)g.requests,
                         (unsigned long long)g.bytes);
  pthread_mutex_unlock(&g.lock);
  return n;
}

static int DoGetattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
  (void)fi;
  if (strcmp(path, kStatsName) == 0) {
    memset(st, 0, sizeof *st);
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = 64;
    return 0;
  }
  char real[PATH_MAX];
  Backing(real, path);
  return lstat(real, st) == 0 ? 0 : -errno;
}

static int DoReaddir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                     enum fuse_readdir_flags flags) {
  (void)offset;
  (void)fi;
  (void)flags;
  char real[PATH_MAX];
  Backing(real, path);
  DIR* dir = opendir(real);
  if (dir == NULL) return -errno;
  struct dirent* entry;
  while ((entry = readdir(dir)) != NULL) fill(buf, entry->d_name, NULL, 0, 0);
  closedir(dir);
  return 0;
}

static int DoOpen(const char* path, struct fuse_file_info* fi) {
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  if (strcmp(path, kStatsName) == 0) {
    fi->direct_io = 1;
    fi->fh = (uint64_t)-1;
    return 0;
  }
  char real[PATH_MAX];
  Backing(real, path);
  const int fd = open(real, O_RDONLY);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  // Keep what the kernel cached across opens, as a local disk's file cache does; the default
  // would drop it at every open and no run could be warm.
  fi->keep_cache = 1;
  return 0;
}

static int DoRead(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
  (void)path;
  if (fi->fh == (uint64_t)-1) {
    char text[128];
    const int n = StatsText(text, sizeof text);
    if (offset >= n) return 0;
    const size_t left = (size_t)(n - offset);
    const size_t copy = size < left ? size : left;
    memcpy(buf, text + offset, copy);
    return (int)copy;
  }
  const double done = Schedule((uint64_t)offset, size);
  const ssize_t got = pread((int)fi->fh, buf, size, offset);
  const int error = errno;
  SleepUntil(done);
  return got < 0 ? -error : (int)got;
}

static int DoRelease(const char* path, struct fuse_file_info* fi) {
  (void)path;
  if (fi->fh != (uint64_t)-1) close((int)fi->fh);
  return 0;
}

static int gThreads = 128;

static void* DoInit(struct fuse_conn_info* conn, struct fuse_config* cfg) {
  // As many read-ahead requests under way as there are threads to serve them, like a device
  // queue; the kernel's default lets 12 through.
  conn->max_background = (unsigned)gThreads;
  conn->congestion_threshold = (unsigned)gThreads * 3 / 4;
  // Requests of up to 256 KiB, the most that a cloud volume counts as one operation; the
  // kernel splits larger reads.
  conn->max_write = 256 * 1024;
  cfg->kernel_cache = 1;
  cfg->attr_timeout = 1;
  cfg->entry_timeout = 1;
  return NULL;
}

static const struct fuse_operations kOperations = {
    .getattr = DoGetattr,
    .open = DoOpen,
    .read = DoRead,
    .release = DoRelease,
    .readdir = DoReaddir,
    .init = DoInit,
};

static void Usage(void) {
  fprintf(stderr,
          "usage: kelvash-slowdisk BACKING MOUNTPOINT [--latency-us N] [--iops N] [--mbps N] [--spinning]\n"
          "                        [--threads N] [-- FUSE options...]\n");
  exit(2);
}

int main(int argc, char** argv) {
  if (argc < 3) Usage();
  if (realpath(argv[1], g.backing) == NULL) {
    perror(argv[1]);
    return 1;
  }
  char* fuseArgv[64];
  int fuseArgc = 0;
  fuseArgv[fuseArgc++] = argv[0];
  fuseArgv[fuseArgc++] = argv[2];
  fuseArgv[fuseArgc++] = "-f";
  int i = 3;
  for (; i < argc; ++i) {
    const char* arg = argv[i];
    if (strcmp(arg, "--") == 0) {
      ++i;
      break;
    }
    if (strcmp(arg, "--spinning") == 0) {
      g.model.spinning = 1;
      continue;
    }
    if (i + 1 >= argc) Usage();
    const double value = atof(argv[++i]);
    if (strcmp(arg, "--latency-us") == 0) g.model.latency = value * 1e-6;
    else if (strcmp(arg, "--iops") == 0) g.model.iops = value;
    else if (strcmp(arg, "--mbps") == 0) g.model.bytesPerSec = value * 1e6;
    else if (strcmp(arg, "--threads") == 0) gThreads = (int)value;
    else Usage();
  }
  static char threadOption[64];
  snprintf(threadOption, sizeof threadOption, "max_threads=%d,max_idle_threads=%d", gThreads, gThreads);
  fuseArgv[fuseArgc++] = "-o";
  fuseArgv[fuseArgc++] = threadOption;
  fuseArgv[fuseArgc++] = "-o";
  fuseArgv[fuseArgc++] = "ro,default_permissions,allow_other,fsname=kelvash-slowdisk";
  for (; i < argc && fuseArgc < 63; ++i) fuseArgv[fuseArgc++] = argv[i];
  fuseArgv[fuseArgc] = NULL;
  return fuse_main(fuseArgc, fuseArgv, &kOperations, NULL);
}
