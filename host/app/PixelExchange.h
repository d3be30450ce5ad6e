// Serves a filter's pixel requests: the buffers behind advanceState.
//
// The plug-in sets rectangles, plane ranges, rates and paddings in the filter
// record; advance() writes back the output buffer it handed out last time
// and then fills inData, outData and maskData for the current requests.
// Input always shows the layer as it was before the first write-back, so a
// filter that reads overlapping (padded) areas sees the original pixels no
// matter in which order it writes its results.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Document.h"
#include "SampleRows.h"
#include "tvsdk/FilterRecord.h"

namespace plughost {

class PixelExchange {
 public:
  // The exchange works on one layer of doc; rec is the record the plug-in
  // sees and must outlive the exchange.
  PixelExchange(Document& doc, Layer& layer, HostFilterRecord& rec);

  // advanceState: write back, then serve. Returns 0 or a host code; on a
  // refusal, lastRefusal() says why.
  int16_t advance();
  // Writes back the pending output buffer, if any.
  void flush();
  // Serves the requests without writing back (the host's own delivery
  // before a Continue call).
  int16_t serve();

  bool anyRequest() const;
  const std::string& lastRefusal() const { return refusal_; }
  // Whether any output has been written into the layer.
  bool wroteOutput() const { return wrote_; }

 private:
  int16_t refuse(int16_t code, std::string why);
  int16_t serveInput();
  int16_t serveOutput();
  int16_t serveMask();
  // A request's buffer: kept from one request to the next and grown
  // without being cleared (every byte of a request is written).
  struct RequestBuffer {
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity = 0;
  };
  // Makes room for a request of rc (pixelBytes per pixel) after checking it
  // is not too large; 0 or the refusal.
  int16_t allocate(RequestBuffer& buffer, const HostRect32& rc, uint64_t pixelBytes, const char* what,
                   uint64_t& rowBytes);
  // The columns of a request: which are padding and which document column
  // each of the others reads (map holds them at rates above 1).
  RequestColumns columnsOf(const HostRect32& rc, int32_t rate, bool edge, uint32_t fill,
                           std::vector<int64_t>& map) const;
  // Whether a request at a rate touches pixels outside the document.
  bool reachesOutside(const HostRect32& rc, int32_t rate) const;
  // Document coordinate of a request coordinate at a rate.
  int64_t docCoord(int64_t c, int32_t origin, int32_t rate) const;

  Document& doc_;
  Layer& layer_;
  HostFilterRecord& rec_;
  // The layer's pixels before the first write-back; taken at that moment.
  std::optional<Layer> source_;
  RequestBuffer in_, out_, mask_;
  // The output buffer handed out and where it goes back to.
  bool pending_ = false;
  HostRect32 pendingRect_{};
  int pendingLo_ = 0, pendingHi_ = 0;
  int32_t pendingRowBytes_ = 0;
  bool wrote_ = false;
  std::string refusal_;
};

bool IsEmpty(const HostRect32& r);
std::string RectText(const HostRect32& r);

}  // namespace plughost
