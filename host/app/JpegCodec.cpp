// JPEG through libjpeg-turbo, with its SIMD decoder and encoder and its
// accurate integer DCT.
//
// Large images are written in bands of rows, encoded side by side on worker
// threads, with a restart marker after every row of MCUs: a band's encoded
// data is then exactly the data of its restart intervals in the whole
// file, so the bands are joined with the markers between them and the file
// is byte for byte what libjpeg writes for the whole image with the same
// restart interval, for any number of threads. Images of one band are
// written in one piece, without restart markers.
//
// Files whose restart intervals each cover whole rows of MCUs (ours, and
// those of many cameras) are read in bands the same way: each band is
// decoded from its own intervals, starting one interval early so that the
// chroma upsampling at its top edge sees the rows above it as in one
// decoding of the whole file. The pixels are the same either way. Other
// files are decoded in one piece, the decoder handing its rows over to a
// thread of their own that splits them into the layer's planes.
//
// Errors arrive by longjmp; the functions that set the jump point keep no
// objects with destructors.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "WorkerThreads.h"
#include "HostFailure.h"
#include "RowPipeline.h"
#include "ImageCodecs.h"
#include "Interrupts.h"
#include "SampleRows.h"

namespace plughost {

namespace {

// Rows of MCUs a band of a written image holds; a multiple of 8, so that
// the restart markers inside a band are numbered as in the whole file.
constexpr int kBandMcuRows = 16;
// Rows a band of a read image holds, at least.
constexpr uint32_t kReadBandRows = 256;
// A file read by one decoder hands its rows over in buffers of this many
// rows, from a ring of this many buffers.
constexpr uint32_t kPipelineRows = 32;
constexpr int kPipelineBuffers = 4;

struct JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool inScans = false;  // the header is read: what follows is the pixels
  int maxScans = 0;      // more scans than this are refused (0: no bound yet)
};

void OnJpegError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  longjmp(err->jump, 1);
}

// Warnings of data that is missing or damaged: libjpeg goes on, filling in
// what it could not decode, but the image is not whole and is refused like
// an error. Bytes before a marker are lost data inside the scans (the
// decoder finished an interval or a scan before its data did), not between
// the segments of the header; a scan that refines bits already complete
// belongs to no progression an encoder makes. Other warnings (a marker
// libjpeg does not know) leave the pixels as they are.
void OnJpegMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
      OnJpegError(cinfo);
      break;
    case JWRN_EXTRANEOUS_DATA:
      if (reinterpret_cast<JpegErrorManager*>(cinfo->err)->inScans) OnJpegError(cinfo);
      break;
    default:
      break;
  }
}

// A progressive or multi-scan file's scans are each decoded over the whole
// image: libjpeg's own progression needs 10 for colour and 6 for grey, and
// one that sends every coefficient band of every component apart a few
// dozen. Far more only costs time (a repeated scan is decoded again).
int MaxScans(int components) { return 32 * components; }

std::string TooManyScans(int scans, int components) {
  return "it has " + std::to_string(scans) + " scans; a JPEG of " + std::to_string(components) +
         (components == 1 ? " component" : " components") + " needs far fewer";
}

// libjpeg calls this before each step of reading the scans of a multi-scan
// file: a file with more scans than MaxScans stops at the first one beyond,
// and a run asked to stop stops there.
void OnJpegProgress(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (Interrupted()) longjmp(err->jump, 1);  // the caller says why
  if (err->maxScans > 0 && d->input_scan_number > err->maxScans) {
    std::snprintf(err->message, sizeof err->message, "%s",
                  TooManyScans(d->input_scan_number, d->num_components).c_str());
    longjmp(err->jump, 1);
  }
}

jpeg_error_mgr* UseErrors(JpegErrorManager* err) {
  jpeg_error_mgr* e = jpeg_std_error(&err->pub);
  err->pub.error_exit = OnJpegError;
  err->pub.emit_message = OnJpegMessage;
  err->message[0] = '\0';
  err->inScans = false;
  return e;
}

// ------------------------------------------------------------------ reading

struct JpegHeader {
  uint32_t width = 0, height = 0;
  int components = 0;
  bool unsupported = false;
  // What libjpeg holds while it decodes a progressive or multi-scan file:
  // the coefficients of the whole image.
  uint64_t coefficientBytes = 0;
};

// What decoding a file (or a band of it) stores: rows [first, first + count)
// of the decoded image go to the layer from row `at` on, through `row`, a
// buffer of `rows` decoded rows; with a pipeline, through its buffers of
// `rows` rows, stored on its thread.
struct JpegTarget {
  Layer* layer;
  uint32_t first, count, at;
  uint8_t* buffer;
  uint32_t rows;
  RowPipeline* pipeline = nullptr;
};

void StoreRows(const JpegTarget& t, const uint8_t* rows, uint32_t y, uint32_t n, int components) {
  const size_t width = static_cast<size_t>(t.layer->width());
  for (uint32_t r = 0; r < n; ++r) {
    if (y + r < t.first || y + r >= t.first + t.count) continue;
    LayerRow8 planes(*t.layer, 0, components, static_cast<int32_t>(t.at + y + r - t.first));
    SplitRow(rows + static_cast<size_t>(r) * width * components, components, planes.planes, components, width);
  }
}

// Reads the header (header-only) or decodes the file in memory into the
// target. False on a libjpeg error, with the message in err.
bool DecodeJpeg(const uint8_t* data, size_t size, JpegHeader* header, const JpegTarget* target,
                JpegErrorManager* err) {
  jpeg_decompress_struct cinfo;
  cinfo.err = UseErrors(err);
  if (setjmp(err->jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_progress_mgr progress{};
  progress.progress_monitor = OnJpegProgress;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  err->inScans = true;
  err->maxScans = MaxScans(cinfo.num_components);
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    header->unsupported = true;
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_calc_output_dimensions(&cinfo);
  header->width = cinfo.output_width;
  header->height = cinfo.output_height;
  header->components = cinfo.output_components;
  if (cinfo.progressive_mode || cinfo.comps_in_scan < cinfo.num_components) {
    for (int c = 0; c < cinfo.num_components; ++c) {
      const jpeg_component_info& comp = cinfo.comp_info[c];
      const auto whole = [](uint64_t blocks, int factor) { return (blocks + factor - 1) / factor * factor; };
      header->coefficientBytes += whole(comp.width_in_blocks, comp.h_samp_factor) *
                                  whole(comp.height_in_blocks, comp.v_samp_factor) * DCTSIZE2 * sizeof(JCOEF);
    }
  }
  if (!target) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  jpeg_start_decompress(&cinfo);
  const size_t rowBytes = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
  const uint32_t end = std::min(cinfo.output_height, target->first + target->count);
  JSAMPROW rows[64];
  const uint32_t batch = std::min<uint32_t>(target->rows, 64);
  while (cinfo.output_scanline < end) {
    if (Interrupted()) longjmp(err->jump, 1);  // the caller says why
    uint8_t* buffer = target->pipeline ? target->pipeline->take() : target->buffer;
    for (uint32_t r = 0; r < batch; ++r) rows[r] = buffer + rowBytes * r;
    const uint32_t y = cinfo.output_scanline;
    const uint32_t want = std::min(batch, end - y);
    uint32_t n = 0;
    while (n < want) {
      const uint32_t got = jpeg_read_scanlines(&cinfo, rows + n, want - n);
      if (got == 0) break;
      n += got;
    }
    if (target->pipeline) {
      target->pipeline->hand(buffer, y, n);
    } else {
      StoreRows(*target, buffer, y, n, cinfo.output_components);
    }
  }
  // The rows below the target are not needed.
  jpeg_abort_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Decodes the file (or a band of it) in memory into the target. A decoder
// stopped by an interrupt ends the read as cancelled; any other failure
// refuses the file.
void DecodeInto(const uint8_t* data, size_t size, const JpegTarget& target, const std::string& path) {
  JpegHeader header;
  JpegErrorManager err;
  if (DecodeJpeg(data, size, &header, &target, &err)) return;
  StopIfInterrupted();
  throw HostFailure(kExitInput, "'" + path + "' is not a readable JPEG image: " + err.message);
}

uint32_t Be16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }

// Where the restart intervals of a file are, when they can be decoded band
// by band: one sequential scan of every component, each interval whole rows
// of MCUs, every restart marker in its place.
struct JpegIntervals {
  size_t sofHeight = 0;  // offset of the frame header's image height
  size_t scanStart = 0;  // first byte of the entropy-coded data
  uint32_t rowsPerInterval = 0;
  std::vector<size_t> begin, end;  // each interval's data
};

std::optional<JpegIntervals> FindIntervals(const uint8_t* d, size_t n) {
  if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return std::nullopt;
  JpegIntervals in;
  size_t pos = 2;
  uint32_t width = 0, height = 0, restart = 0;
  int components = 0, hmax = 1, vmax = 1;
  bool frame = false;
  for (;;) {
    while (pos < n && d[pos] == 0xFF && pos + 1 < n && d[pos + 1] == 0xFF) ++pos;  // fill bytes
    if (pos + 4 > n || d[pos] != 0xFF) return std::nullopt;
    const uint8_t marker = d[pos + 1];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a segment
      pos += 2;
      continue;
    }
    const size_t length = Be16(d + pos + 2);
    if (length < 2 || pos + 2 + length > n) return std::nullopt;
    const uint8_t* seg = d + pos + 4;
    if (marker == 0xC0 || marker == 0xC1) {  // baseline or extended sequential, Huffman coded
      if (length < 8 || seg[0] != 8) return std::nullopt;
      in.sofHeight = pos + 5;
      height = Be16(seg + 1);
      width = Be16(seg + 3);
      components = seg[5];
      if (length < 8 + 3u * components || (components != 1 && components != 3)) return std::nullopt;
      for (int c = 0; c < components; ++c) {
        hmax = std::max(hmax, seg[7 + 3 * c] >> 4);
        vmax = std::max(vmax, seg[7 + 3 * c] & 15);
      }
      frame = true;
    } else if (marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      return std::nullopt;  // progressive, lossless or arithmetic coded
    } else if (marker == 0xDD) {
      restart = Be16(seg);
    } else if (marker == 0xDA) {
      if (!frame || seg[0] != components) return std::nullopt;
      in.scanStart = pos + 2 + length;
      break;
    } else if (marker == 0xD9) {
      return std::nullopt;
    }
    pos += 2 + length;
  }
  if (restart == 0 || width == 0 || height == 0) return std::nullopt;
  const uint32_t mcuWidth = components == 1 ? 8 : 8u * hmax, mcuHeight = components == 1 ? 8 : 8u * vmax;
  const uint32_t mcusPerRow = (width + mcuWidth - 1) / mcuWidth, mcuRows = (height + mcuHeight - 1) / mcuHeight;
  if (restart % mcusPerRow != 0) return std::nullopt;
  const uint32_t rowsOfMcus = restart / mcusPerRow;
  in.rowsPerInterval = rowsOfMcus * mcuHeight;
  const size_t expected = (mcuRows + rowsOfMcus - 1) / rowsOfMcus;
  // The entropy-coded data: 0xFF is followed by 0 (a data byte), by a
  // restart marker, or by the marker that ends the scan.
  size_t p = in.scanStart;
  in.begin.push_back(p);
  for (;;) {
    const void* ff = std::memchr(d + p, 0xFF, n - p);
    if (!ff) return std::nullopt;
    p = static_cast<size_t>(static_cast<const uint8_t*>(ff) - d);
    if (p + 1 >= n) return std::nullopt;
    const uint8_t next = d[p + 1];
    if (next == 0x00) {
      p += 2;
    } else if (next == 0xFF) {
      ++p;
    } else if (next >= 0xD0 && next <= 0xD7) {
      if (next != 0xD0 + (in.end.size() % 8)) return std::nullopt;
      in.end.push_back(p);
      p += 2;
      in.begin.push_back(p);
    } else {
      if (next != 0xD9) return std::nullopt;  // more scans, or a marker inside the data
      in.end.push_back(p);
      break;
    }
  }
  if (in.begin.size() != expected || expected < 2) return std::nullopt;
  return in;
}

// The scans of the file (its SOS markers), counted without decoding them:
// as libjpeg reads them, a scan's entropy-coded data ends at the first
// marker that is no restart marker.
int CountScans(const uint8_t* d, size_t n) {
  int scans = 0;
  size_t pos = 2;
  while (pos + 1 < n) {
    const uint8_t marker = d[pos + 1];
    if (d[pos] != 0xFF || marker == 0xFF) {  // bytes between segments, fill bytes
      ++pos;
      continue;
    }
    if (marker == 0xD9) break;
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no segment
      pos += 2;
      continue;
    }
    if (pos + 4 > n) break;
    pos += 2 + Be16(d + pos + 2);
    if (marker != 0xDA) continue;
    ++scans;
    while (pos + 1 < n) {
      const void* ff = std::memchr(d + pos, 0xFF, n - pos);
      if (!ff) return scans;
      pos = static_cast<size_t>(static_cast<const uint8_t*>(ff) - d);
      if (pos + 1 >= n) return scans;
      const uint8_t next = d[pos + 1];
      if (next == 0xFF) ++pos;
      else if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) pos += 2;
      else break;  // the marker after the scan
    }
  }
  return scans;
}

// One band of a file decoded from its own restart intervals.
struct BandScratch {
  std::vector<uint8_t> file;
  std::vector<uint8_t> rows;
};

void DecodeBand(const uint8_t* d, const JpegIntervals& in, uint32_t height, size_t first, size_t last,
                Layer& layer, int components, BandScratch& s, const std::string& path) {
  // One interval of context above the band: the chroma upsampling of its
  // first rows reads the chroma rows above it. The one below is read by
  // libjpeg as far as it needs it.
  const size_t from = first > 0 ? first - 1 : 0, to = std::min(last + 1, in.begin.size());
  const uint32_t top = static_cast<uint32_t>(from) * in.rowsPerInterval;
  const uint32_t pieceHeight = std::min<uint32_t>(height, static_cast<uint32_t>(to) * in.rowsPerInterval) - top;
  s.file.assign(d, d + in.scanStart);
  s.file[in.sofHeight] = static_cast<uint8_t>(pieceHeight >> 8);
  s.file[in.sofHeight + 1] = static_cast<uint8_t>(pieceHeight);
  for (size_t i = from; i < to; ++i) {
    s.file.insert(s.file.end(), d + in.begin[i], d + in.end[i]);
    s.file.push_back(0xFF);
    s.file.push_back(i + 1 < to ? static_cast<uint8_t>(0xD0 + (i - from) % 8) : 0xD9);
  }
  const uint32_t bandTop = static_cast<uint32_t>(first) * in.rowsPerInterval;
  const uint32_t bandRows = std::min<uint32_t>(height, static_cast<uint32_t>(last) * in.rowsPerInterval) - bandTop;
  const uint32_t batch = 16;
  s.rows.resize(static_cast<size_t>(batch) * layer.width() * components);
  const JpegTarget target{&layer, bandTop - top, bandRows, bandTop, s.rows.data(), batch};
  DecodeInto(s.file.data(), s.file.size(), target, path);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw HostFailure(kExitInput, "cannot open '" + path + "': " + std::strerror(errno));
  std::vector<uint8_t> bytes;
  uint8_t buf[1 << 16];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + got);
  const bool failed = std::ferror(f) != 0;
  const int error = errno;
  std::fclose(f);
  if (failed) throw HostFailure(kExitInput, "cannot read '" + path + "': " + std::strerror(error));
  return bytes;
}

// ------------------------------------------------------------------ writing

// An encoded image growing in memory, for libjpeg.
struct MemoryDestination {
  jpeg_destination_mgr pub;
  std::vector<uint8_t>* bytes;
};

void GrowDestination(j_compress_ptr cinfo, size_t used) {
  auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  bool failed = false;
  try {
    dest->bytes->resize(std::max<size_t>(dest->bytes->size() * 2, 1 << 16));
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  if (failed) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  dest->pub.next_output_byte = dest->bytes->data() + used;
  dest->pub.free_in_buffer = dest->bytes->size() - used;
}

void InitDestination(j_compress_ptr cinfo) {
  reinterpret_cast<MemoryDestination*>(cinfo->dest)->bytes->clear();
  GrowDestination(cinfo, 0);
}

boolean EmptyDestination(j_compress_ptr cinfo) {
  GrowDestination(cinfo, reinterpret_cast<MemoryDestination*>(cinfo->dest)->bytes->size());
  return TRUE;
}

size_t DestinationUsed(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  return dest->bytes->size() - dest->pub.free_in_buffer;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  dest->bytes->resize(DestinationUsed(cinfo));
}

void UseMemory(j_compress_ptr cinfo, MemoryDestination* dest, std::vector<uint8_t>* bytes) {
  dest->bytes = bytes;
  dest->pub.init_destination = InitDestination;
  dest->pub.empty_output_buffer = EmptyDestination;
  dest->pub.term_destination = TermDestination;
  cinfo->dest = &dest->pub;
}

struct JpegWriteJob {
  uint32_t width, height;
  int components;
  int quality;
  uint32_t restartRows;  // 0: no restart markers
  // Marker segments (metadata) written after SOI in a whole file.
  const std::vector<std::pair<int, std::vector<uint8_t>>>* markers = nullptr;
};

// Colour at quality 90 and above keeps its full chroma resolution (4:4:4);
// below, the chroma has half the resolution both ways (4:2:0).
bool FullChroma(const JpegWriteJob& job) { return job.components == 3 && job.quality >= 90; }

void WriteMarkers(jpeg_compress_struct* cinfo, const JpegWriteJob& job) {
  if (!job.markers) return;
  for (const auto& [marker, payload] : *job.markers)
    jpeg_write_marker(cinfo, marker, payload.data(), static_cast<unsigned int>(payload.size()));
}

void SetUp(jpeg_compress_struct* cinfo, const JpegWriteJob& job, uint32_t height) {
  cinfo->image_width = job.width;
  cinfo->image_height = height;
  cinfo->input_components = job.components;
  cinfo->in_color_space = job.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, job.quality, TRUE);
  if (FullChroma(job)) cinfo->comp_info[0].h_samp_factor = cinfo->comp_info[0].v_samp_factor = 1;
  cinfo->restart_in_rows = static_cast<int>(job.restartRows);
}

// Where the pixels of an encoding come from: rows of 8-bit interleaved
// samples made on demand.
struct JpegSource {
  const std::function<void(uint32_t y, uint32_t n, uint8_t* rows)>* make;
  uint32_t first, count;
  uint8_t* buffer;  // room for `rows` rows
  uint32_t rows;
};

// Encodes rows [first, first + count) as an image of their own into the
// destination set up by the caller. False on a libjpeg error.
bool EncodeRows(jpeg_compress_struct* cinfo, const JpegWriteJob& job, const JpegSource& src, JpegErrorManager* err,
                MemoryDestination* memory, std::vector<uint8_t>* bytes, FILE* file) {
  cinfo->err = UseErrors(err);
  if (setjmp(err->jump)) {
    jpeg_destroy_compress(cinfo);
    return false;
  }
  jpeg_create_compress(cinfo);
  if (file)
    jpeg_stdio_dest(cinfo, file);
  else
    UseMemory(cinfo, memory, bytes);
  SetUp(cinfo, job, src.count);
  jpeg_start_compress(cinfo, TRUE);
  if (file) WriteMarkers(cinfo, job);
  const size_t rowBytes = static_cast<size_t>(job.width) * job.components;
  JSAMPROW rows[64];
  while (cinfo->next_scanline < cinfo->image_height) {
    const uint32_t n = std::min<uint32_t>({src.rows, 64u, cinfo->image_height - cinfo->next_scanline});
    (*src.make)(src.first + cinfo->next_scanline, n, src.buffer);
    for (uint32_t r = 0; r < n; ++r) rows[r] = src.buffer + rowBytes * r;
    jpeg_write_scanlines(cinfo, rows, n);
  }
  jpeg_finish_compress(cinfo);
  jpeg_destroy_compress(cinfo);
  return true;
}

// The file's header up to the start of the scan's data, as libjpeg writes
// it for the whole image with the job's restart interval.
bool EncodeHeader(const JpegWriteJob& job, std::vector<uint8_t>* bytes, JpegErrorManager* err) {
  jpeg_compress_struct cinfo;
  MemoryDestination memory;
  cinfo.err = UseErrors(err);
  if (setjmp(err->jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  UseMemory(&cinfo, &memory, bytes);
  SetUp(&cinfo, job, job.height);
  jpeg_start_compress(&cinfo, TRUE);
  WriteMarkers(&cinfo, job);
  // No rows: libjpeg writes the frame and scan headers and stops there.
  JSAMPROW none[1] = {nullptr};
  jpeg_write_scanlines(&cinfo, none, 0);
  bytes->resize(DestinationUsed(&cinfo));
  jpeg_destroy_compress(&cinfo);
  return true;
}

// The entropy-coded data of an encoded image: after its scan header, before
// its closing marker.
std::pair<size_t, size_t> ScanData(const std::vector<uint8_t>& jpeg) {
  size_t pos = 2;
  while (pos + 4 <= jpeg.size()) {
    const size_t length = Be16(jpeg.data() + pos + 2);
    if (jpeg[pos + 1] == 0xDA) return {pos + 2 + length, jpeg.size() - 2};
    pos += 2 + length;
  }
  return {0, 0};
}

// Row y..y+n-1 of the layer as 8-bit interleaved samples, transparent
// pixels over white (JPEG has no transparency).
void CompositeRows(const Layer& layer, int components, uint32_t y, uint32_t n, uint8_t* out) {
  static const std::vector<uint8_t> to8 = [] {
    std::vector<uint8_t> t(65536, 255);
    for (uint32_t v = 0; v <= kMax16; ++v) t[v] = static_cast<uint8_t>(To8(v));
    return t;
  }();
  const size_t width = static_cast<size_t>(layer.width());
  const bool deep = layer.depth() == 16;
  const uint32_t max = layer.maxValue();
  for (uint32_t r = 0; r < n; ++r) {
    const int32_t row = static_cast<int32_t>(y + r);
    uint8_t* dst = out + width * components * r;
    if (!layer.hasTransparency() && !deep) {
      ConstLayerRow8 planes(layer, 0, components, row);
      JoinRow(planes.planes, components, dst, width);
    } else if (!layer.hasTransparency()) {
      ConstLayerRow16 planes(layer, 0, components, row);
      for (int c = 0; c < components; ++c)
        for (size_t x = 0; x < width; ++x) dst[x * components + c] = to8[planes.planes[c][x]];
    } else {
      for (size_t x = 0; x < width; ++x) {
        const int32_t xi = static_cast<int32_t>(x);
        const uint32_t a = layer.sample(components, xi, row);
        for (int c = 0; c < components; ++c) {
          uint32_t v = layer.sample(c, xi, row);
          v = (v * a + max * (max - a) + max / 2) / max;
          dst[x * components + c] = static_cast<uint8_t>(deep ? To8(v) : v);
        }
      }
    }
  }
}

}  // namespace

std::unique_ptr<Document> ReadJpeg(const std::string& path, ReadBudget& budget) {
  // The file is held in memory while it is decoded.
  std::error_code ec;
  const uintmax_t fileSize = std::filesystem::file_size(path, ec);
  const BufferReservation fileBytes(budget, path, ec ? 0 : static_cast<uint64_t>(fileSize));
  const std::vector<uint8_t> file = ReadWholeFile(path);
  JpegHeader header;
  JpegErrorManager err;
  if (!DecodeJpeg(file.data(), file.size(), &header, nullptr, &err))
    throw HostFailure(kExitInput, "'" + path + "' is not a readable JPEG image: " + err.message);
  if (header.unsupported) throw HostFailure(kExitInput, "'" + path + "' is a CMYK JPEG, which is not supported");
  CheckImageSize(path, header.width, header.height);
  // Refused before any of them is decoded (libjpeg stops at the first scan
  // beyond the bound too).
  if (const int scans = CountScans(file.data(), file.size()); scans > MaxScans(header.components))
    throw HostFailure(kExitInput,
                      "'" + path + "' is not a readable JPEG image: " + TooManyScans(scans, header.components));
  budget.reserveLayer(path, header.width, header.height, header.components == 1 ? ColorMode::Grey : ColorMode::RGB,
                      false, 8);
  const BufferReservation coefficients(budget, path, header.coefficientBytes);
  auto doc = std::make_unique<Document>(static_cast<int32_t>(header.width), static_cast<int32_t>(header.height),
                                        header.components == 1 ? ColorMode::Grey : ColorMode::RGB, 8);
  Layer& layer = doc->addLayer("Background", false, LayerFill::Unwritten);
  const std::optional<JpegIntervals> intervals = FindIntervals(file.data(), file.size());
  if (WorkerThreads() == 1) {
    std::vector<uint8_t> rows(static_cast<size_t>(16) * header.width * header.components);
    const JpegTarget target{&layer, 0, header.height, 0, rows.data(), 16};
    DecodeInto(file.data(), file.size(), target, path);
    return doc;
  }
  if (!intervals) {
    // One decoder for the whole file; the rows go into the layer on a
    // thread of their own.
    const size_t bytes = static_cast<size_t>(kPipelineRows) * header.width * header.components;
    const BufferReservation ring(budget, path, static_cast<uint64_t>(bytes) * kPipelineBuffers);
    JpegTarget target{&layer, 0, header.height, 0, nullptr, kPipelineRows};
    RowPipeline pipeline(bytes, kPipelineBuffers, [&](const uint8_t* rows, uint32_t y, uint32_t n) {
      StoreRows(target, rows, y, n, header.components);
    });
    target.pipeline = &pipeline;
    DecodeInto(file.data(), file.size(), target, path);
    pipeline.finish();
    return doc;
  }
  // Each worker copies its band's data.
  const BufferReservation bandCopies(budget, path, file.size());
  const size_t perBand = std::max<size_t>(1, (kReadBandRows + intervals->rowsPerInterval - 1) / intervals->rowsPerInterval);
  const size_t count = intervals->begin.size();
  const size_t bands = (count + perBand - 1) / perBand;
  std::vector<BandScratch> scratch(static_cast<size_t>(WorkerThreads()));
  ParallelFor(bands, [&](size_t b, int worker) {
    DecodeBand(file.data(), *intervals, header.height, b * perBand, std::min(count, (b + 1) * perBand), layer,
               header.components, scratch[static_cast<size_t>(worker)], path);
  });
  return doc;
}

std::string WriteJpeg(FILE* f, const Layer& layer, ColorMode mode, int quality,
                      const std::vector<std::pair<int, std::vector<uint8_t>>>& markers) {
  JpegWriteJob job;
  job.width = static_cast<uint32_t>(layer.width());
  job.height = static_cast<uint32_t>(layer.height());
  job.components = mode == ColorMode::Grey ? 1 : 3;
  job.quality = quality;
  job.restartRows = 0;
  job.markers = &markers;
  const uint32_t mcuHeight = job.components == 1 || FullChroma(job) ? 8 : 16;
  const uint32_t bandRows = kBandMcuRows * mcuHeight;
  const std::function<void(uint32_t, uint32_t, uint8_t*)> make = [&](uint32_t y, uint32_t n, uint8_t* rows) {
    CompositeRows(layer, job.components, y, n, rows);
  };
  const size_t rowBytes = static_cast<size_t>(job.width) * job.components;
  JpegErrorManager err;
  if (job.height <= bandRows) {
    std::vector<uint8_t> buffer(rowBytes * 16);
    JpegSource src{&make, 0, job.height, buffer.data(), 16};
    jpeg_compress_struct cinfo;
    if (!EncodeRows(&cinfo, job, src, &err, nullptr, nullptr, f)) return err.message;
    return {};
  }
  job.restartRows = 1;
  std::vector<uint8_t> header;
  if (!EncodeHeader(job, &header, &err)) return err.message;
  const size_t bands = (job.height + bandRows - 1) / bandRows;
  struct BandBuffers {
    std::vector<uint8_t> rows;
  };
  std::vector<BandBuffers> buffers(static_cast<size_t>(WorkerThreads()));
  std::vector<std::vector<uint8_t>> encoded(bands);
  struct EncodeFailed {
    std::string why;
  };
  auto put = [&](const uint8_t* p, size_t n) {
    if (n && std::fwrite(p, 1, n, f) != n) throw EncodeFailed{std::strerror(errno)};
  };
  try {
    put(header.data(), header.size());
    ParallelInOrder(
        bands, 2 * static_cast<size_t>(WorkerThreads()),
        [&](size_t b, int worker) {
          std::vector<uint8_t>& rows = buffers[static_cast<size_t>(worker)].rows;
          rows.resize(rowBytes * 16);
          const uint32_t first = static_cast<uint32_t>(b) * bandRows;
          JpegSource src{&make, first, std::min(bandRows, job.height - first), rows.data(), 16};
          JpegErrorManager bandErr;
          MemoryDestination memory;
          jpeg_compress_struct cinfo;
          if (!EncodeRows(&cinfo, job, src, &bandErr, &memory, &encoded[b], nullptr))
            throw EncodeFailed{bandErr.message};
        },
        [&](size_t b) {
          const std::vector<uint8_t>& e = encoded[b];
          const auto [from, to] = ScanData(e);
          if (to <= from) throw EncodeFailed{"a band could not be encoded"};
          put(e.data() + from, to - from);
          // The marker after this band: the next restart marker, or the end.
          const uint8_t marker[2] = {0xFF, static_cast<uint8_t>(b + 1 < bands ? 0xD0 + (kBandMcuRows * (b + 1) - 1) % 8 : 0xD9)};
          put(marker, 2);
          std::vector<uint8_t>().swap(encoded[b]);
        });
  } catch (const EncodeFailed& e) {
    return e.why;
  }
  return {};
}

}  // namespace plughost
