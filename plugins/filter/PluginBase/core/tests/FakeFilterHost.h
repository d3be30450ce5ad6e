// A small in-process host for unit tests of the host-facing framework code:
// a filter record over a document held in memory, its advance-state and
// progress callbacks, and a basic suite serving the property, plug-ins,
// colour-space and action-descriptor suites with acquire/release counters.
// One FakeFilterHost may exist at a time (the C callbacks reach it through a
// static pointer).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <cairo.h>

#include "tvsdk/HostSDK.h"

// Plays the host to the plug-in code under test: that code receives `record` and calls back
// through its function pointers, and each static callback works on the host in s_Host. Pixels
// travel through Advance, which writes the previous output buffer into the document and then fills
// new input, mask and output buffers for the rectangles set in the record. A test calls EndCall
// after the last advance, or that output never reaches the planes. Settings travel as handles and
// action descriptors, two stores of entry lists joined by HandleToDescriptor and AsHandle. Public
// fields make chosen calls fail and record what the plug-in did.
class FakeFilterHost {
 public:
  struct Document {
    int width = 0, height = 0;
    int depth = 8;          // 8 or 16 (samples 0..32768)
    int colourPlanes = 3;   // 1 grey, 3 RGB or Lab
    bool transparency = false;
    bool mask = false;
    int16_t imageMode = kHostModeRGB;
  };

  // One entry of a descriptor.
  struct Entry {
    HostKeyID key = 0;
    HostTypeID type = 0;
    int32_t integer = 0;
    double number = 0;
    HostTypeID unitOrEnumType = 0;
    HostTypeID enumValue = 0;
    std::string data;
  };
  using Descriptor = std::vector<Entry>;

  explicit FakeFilterHost(const Document& document) : m_Doc(document) {
    s_Host = this;
    const size_t n = static_cast<size_t>(document.width) * document.height;
    // Planes start at zero, the transparency plane included, so a test fills in the samples it
    // needs. Transparency is the last plane.
    for (int p = 0; p < PlaneCount(); ++p) m_Planes.emplace_back(n, 0);
    // The mask starts fully on. Without a mask in the document m_Mask stays empty, so MaskAt may
    // only be used when the document has one.
    if (document.mask) m_Mask.assign(n, 255);

    m_Basic.AcquireSuite = &Acquire;
    m_Basic.ReleaseSuite = &Release;
    m_Property.version = kHostPropertySuiteVersion;
    m_Property.numProcs = 2;
    m_Property.getPropertyProc = &GetProperty;
    m_Property.setPropertyProc = &SetProperty;
    m_Plugins.GetPluginFileSpecification = &GetSpec;
    m_Plugins.GetPluginName = nullptr;
    m_Color.Convert8 = &Convert8;
    m_Color.Convert16 = &Convert16;
    FillDescriptorSuite();
    m_Handles.version = kHostHandleProcsVersion;
    m_Handles.numProcs = kHostHandleProcsCount;
    // The other handle procs stay null from the member's {} initializer, so disposing is the one
    // handle operation offered here.
    m_Handles.disposeProc = &DisposeHandle;

    // The record has no initializer of its own, so it is cleared first; whatever is not set below
    // reaches the plug-in as zero or null.
    std::memset(&record, 0, sizeof(record));
    record.recordVersion = kHostFilterRecordVersion;
    record.recordSize = sizeof(record);
    record.basicSuite = &m_Basic;
    record.plugInRef = reinterpret_cast<HostPluginRef>(this);
    record.imageMode = document.imageMode;
    record.depth = static_cast<int16_t>(document.depth);
    // Counts transparency, unlike the layer planes on the next line: RGB with transparency gives
    // planes 4, layer planes 3 and one transparency mask.
    record.planes = static_cast<int16_t>(PlaneCount());
    record.inLayerPlanes = record.outLayerPlanes = static_cast<int16_t>(document.colourPlanes);
    record.inTransparencyMask = record.outTransparencyMask = document.transparency ? 1 : 0;
    record.haveMask = document.mask ? 1 : 0;
    record.imageBounds = HostRect32{0, 0, document.width, document.height};
    record.filterRect = record.imageBounds;
    record.advanceState = &AdvanceState;
    record.progressProc = &Progress;
    record.displayPixels = &DisplayPixels;
    record.propertyProcs = &m_Property;
    record.handleProcs = &m_Handles;
    record.descriptorParameters = &descriptorParameters;
    // Leaves the descriptor handle and both proc tables null, so a plug-in sees no recorded
    // settings and no way to write any until SetIncomingDescriptor or EnableWriteProcs is called.
    std::memset(&descriptorParameters, 0, sizeof(descriptorParameters));
    descriptorParameters.descriptorParametersVersion = kHostDescriptorParametersVersion;
    m_ReadProcs.version = kHostReadDescriptorProcsVersion;
    m_ReadProcs.numProcs = kHostReadDescriptorProcsCount;
    m_ReadProcs.openReadDescriptorProc = &OpenRead;
    m_ReadProcs.closeReadDescriptorProc = &CloseRead;
    m_ReadProcs.getKeyProc = &GetKey;
    m_ReadProcs.getIntegerProc = &ReadInteger;
    m_ReadProcs.getUnitFloatProc = &ReadUnitFloat;
    m_ReadProcs.getBooleanProc = &ReadBoolean;
    m_ReadProcs.getEnumeratedProc = &ReadEnumerated;
    // The write table carries just a version and a count; its function pointers stay null. Its
    // presence tells the plug-in that settings may be handed back, which can then be done through
    // the action-descriptor suite and AsHandle.
    m_WriteProcs.version = kHostWriteDescriptorProcsVersion;
    m_WriteProcs.numProcs = kHostWriteDescriptorProcsCount;
  }
  ~FakeFilterHost() { s_Host = nullptr; }
  FakeFilterHost(const FakeFilterHost&) = delete;
  FakeFilterHost& operator=(const FakeFilterHost&) = delete;

  int PlaneCount() const { return m_Doc.colourPlanes + (m_Doc.transparency ? 1 : 0); }
  // Gives a reference, so tests both set up and check the document with it. Samples are held row
  // by row; plane must be below PlaneCount() and x, y inside the document, as nothing is checked
  // here.
  uint16_t& Sample(int plane, int x, int y) {
    return m_Planes[plane][static_cast<size_t>(y) * m_Doc.width + x];
  }
  uint8_t& MaskAt(int x, int y) { return m_Mask[static_cast<size_t>(y) * m_Doc.width + x]; }
  // The sample input requests are served: the unfiltered one when the host
  // serves unfiltered input, else the document's.
  uint16_t InputSample(int plane, int x, int y) {
    // m_Input is empty until the first write-back with servesUnfilteredInput set, and until then
    // document and unfiltered input are the same.
    if (m_Input.empty()) return Sample(plane, x, y);
    return m_Input[plane][static_cast<size_t>(y) * m_Doc.width + x];
  }

  // The host writes the last output buffer back when the call ends.
  void EndCall() { FlushOutput(); }

  // Descriptor parameters: the recorded settings handed to the plug-in.
  void SetIncomingDescriptor(const Descriptor& entries, int16_t playInfo, bool withReadProcs = true,
                             bool withWriteProcs = true) {
    descriptorParameters.playInfo = playInfo;
    // The entries are copied under a fresh handle, so later changes to the caller's list are not
    // seen by the plug-in.
    descriptorParameters.descriptor = NewHandle(entries);
    descriptorParameters.readDescriptorProcs = withReadProcs ? &m_ReadProcs : nullptr;
    descriptorParameters.writeDescriptorProcs = withWriteProcs ? &m_WriteProcs : nullptr;
  }
  void EnableWriteProcs() { descriptorParameters.writeDescriptorProcs = &m_WriteProcs; }
  // The descriptor the plug-in handed back, or null.
  const Descriptor* OutgoingDescriptor() const {
    // Looks up whatever handle the parameters hold now. Until the plug-in replaces it, that is the
    // incoming one; a null or disposed handle is not in the store and gives null.
    auto it = m_HandleStore.find(descriptorParameters.descriptor);
    return it == m_HandleStore.end() ? nullptr : &it->second;
  }
  // Whether a handle the host made is still there (not disposed of).
  bool HoldsHandle(HostHandle h) const { return m_HandleStore.count(h) != 0; }

  HostFilterRecord record;
  HostDescriptorParameters descriptorParameters;
  std::vector<std::pair<int32_t, int32_t>> progress;
  std::vector<HostRect32> inRequests;  // input rectangle of every served request
  // A suite's entry is erased when its count drops to zero, so an empty map means that every
  // acquisition was released.
  std::map<std::string, int> held;      // suite name -> acquisitions not yet released
  // Counts successful acquisitions and is not lowered by a release.
  int acquisitions = 0;
  intptr_t hdpi = 0;
  bool answerHdpi = true;  // false: the host does not know the 'HDPI' property
  // Holds the last value the plug-in set for the watch-suspension property; -1 until it sets one.
  intptr_t watch = -1;
  std::string pluginPath = "/tmp/Test.plugin";
  bool refuseColorSuite = false;
  // Looked up before the known suites, so an entry here overrides a suite the host would otherwise
  // serve.
  std::map<std::string, HostStatus> refuse;  // suite name -> the code its acquisition fails with
  // With the default of -1 no call fails, since the calls are counted from 0.
  int16_t failAdvanceAt = -1;   // the n-th advanceState call (0 first) fails
  int16_t advanceError = kHostErrUserCancelled;
  int advanceCalls = 0;
  int colourBatches = 0;
  int convertedColours = 0;  // colours of every batch together
  HostKeyID failPutKey = 0;  // a put of this key fails
  int disposedHandles = 0;
  // What the last displayPixels call was given.
  struct Display {
    // The map as it was handed over; its pixels point into `pixels`, a copy
    // made during the call (the plug-in's own buffer may go once it returns,
    // as a host draws while it is called).
    HostPixelMap map{};
    std::vector<uint8_t> pixels;
    bool hadMask = false;
    HostRect32 source{};
    int32_t row = 0, column = 0;
    void* context = nullptr;
  };
  std::vector<Display> displays;
  // Input requests read the document as it was before the first write.
  bool servesUnfilteredInput = false;

 private:
  static FakeFilterHost* s_Host;

  Document m_Doc;
  // One vector per plane, 16 bits a sample at either depth; the narrowing to bytes happens in the
  // buffers handed out.
  std::vector<std::vector<uint16_t>> m_Planes;
  std::vector<std::vector<uint16_t>> m_Input;  // the document before the first write
  std::vector<uint8_t> m_Mask;
  // The buffers the record's data pointers lead into. They are refilled by the next successful
  // advance, so the plug-in must be done with the old pointers by then.
  std::vector<uint8_t> m_In, m_Out, m_MaskBuf;
  HostRect32 m_PendingOut{0, 0, 0, 0};
  // -1 means that no output buffer waits to be written back.
  int m_PendingPlane = -1;
  HostBasicSuite m_Basic{};
  HostPropertySuite m_Property{};
  HostPluginsSuite m_Plugins{};
  HostColorSpaceSuite m_Color{};
  HostActionDescriptorSuite m_Desc{};
  HostHandleProcs m_Handles{};
  HostReadDescriptorProcs m_ReadProcs{};
  HostWriteDescriptorProcs m_WriteProcs{};
  std::map<HostHandle, Descriptor> m_HandleStore;
  std::map<HostActionDescriptor, Descriptor> m_Objects;
  // Numbers both handles and descriptor objects. Starting at 1 keeps a valid handle from ever
  // being null.
  intptr_t m_NextId = 1;
  // The legacy reader's position.
  const Descriptor* m_Reading = nullptr;
  size_t m_ReadIndex = 0;

  int SampleBytes() const { return m_Doc.depth == 16 ? 2 : 1; }

  HostHandle NewHandle(const Descriptor& d) {
    // A handle is a number cast to a pointer type: a key into the store, not an address that may
    // be followed.
    auto h = reinterpret_cast<HostHandle>(m_NextId++);
    m_HandleStore[h] = d;
    return h;
  }

  // Copies the pending output rectangle from m_Out into its plane. It has to run before m_Out is
  // refilled, which is why Advance starts with it.
  void FlushOutput() {
    if (m_PendingPlane < 0) return;
    // The input stays as it was before the first write, as a host that
    // serves the unfiltered layer keeps it.
    if (servesUnfilteredInput && m_Input.empty()) m_Input = m_Planes;
    const HostRect32 r = m_PendingOut;
    const int w = r.right - r.left;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        // Offset in a tightly packed buffer. For a rectangle 5 wide from left 10, top 20 at 16
        // bits, sample (12, 21) lies at (1 * 5 + 2) * 2 = 14.
        const size_t at = (static_cast<size_t>(y - r.top) * w + (x - r.left)) * SampleBytes();
        uint16_t v = SampleBytes() == 2 ? *reinterpret_cast<uint16_t*>(&m_Out[at]) : m_Out[at];
        Sample(m_PendingPlane, x, y) = v;
      }
    // Marks the buffer as written, so a second flush, such as EndCall twice, changes nothing.
    m_PendingPlane = -1;
  }

  int16_t Advance() {
    // Comes before the failure check: output from the previous call lands in the document even
    // when this call fails.
    FlushOutput();
    // The counter rises on failing calls too. A failing call returns before the data pointers are
    // cleared, so they still show the previous buffers.
    if (advanceCalls++ == failAdvanceAt) return advanceError;
    HostFilterRecord& fr = record;
    // Clears the pointers so that an empty rectangle, or a document without a mask, leaves null
    // instead of a buffer from an earlier call.
    fr.inData = fr.outData = fr.maskData = nullptr;
    const HostRect32 in = fr.inRect;
    if (in.right > in.left && in.bottom > in.top) {
      inRequests.push_back(in);
      // The rate is fixed point with 65536 as 1, so 131072 means every second document pixel; a
      // fraction is dropped.
      const int rate = fr.inputRate / 65536;
      const int w = in.right - in.left, h = in.bottom - in.top;
      m_In.assign(static_cast<size_t>(w) * h * SampleBytes(), 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Takes the middle pixel of each rate-sized step. With rate 2 and both lefts at 0, x = 3
          // reads column 3 * 2 + 1 = 7; at rate 1 the added half is 0 and columns map one to one.
          const int dx = fr.filterRect.left + (in.left - fr.filterRect.left + x) * rate + rate / 2;
          const int dy = fr.filterRect.top + (in.top - fr.filterRect.top + y) * rate + rate / 2;
          // A scaled request can step past the right or bottom edge, so it repeats the last pixel:
          // in a document 5 wide at rate 2, x = 2 gives 5 and reads column 4. Left and top are not
          // clamped, so requests must not start before the document. Just the low plane is served,
          // one plane a call.
          const uint16_t v = InputSample(fr.inLoPlane, std::min(dx, m_Doc.width - 1), std::min(dy, m_Doc.height - 1));
          const size_t at = (static_cast<size_t>(y) * w + x) * SampleBytes();
          if (SampleBytes() == 2)
            *reinterpret_cast<uint16_t*>(&m_In[at]) = v;
          else
            m_In[at] = static_cast<uint8_t>(v);
        }
      fr.inData = m_In.data();
      fr.inRowBytes = w * SampleBytes();
    }
    const HostRect32 mr = fr.maskRect;
    if (fr.haveMask && mr.right > mr.left && mr.bottom > mr.top) {
      const int rate = fr.maskRate / 65536;
      const int w = mr.right - mr.left, h = mr.bottom - mr.top;
      // The mask has one byte a sample even in a 16-bit document, so neither the size nor the row
      // bytes use SampleBytes().
      m_MaskBuf.assign(static_cast<size_t>(w) * h, 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int dx = fr.filterRect.left + (mr.left - fr.filterRect.left + x) * rate + rate / 2;
          const int dy = fr.filterRect.top + (mr.top - fr.filterRect.top + y) * rate + rate / 2;
          m_MaskBuf[static_cast<size_t>(y) * w + x] = MaskAt(std::min(dx, m_Doc.width - 1), std::min(dy, m_Doc.height - 1));
        }
      fr.maskData = m_MaskBuf.data();
      fr.maskRowBytes = w;
    }
    const HostRect32 out = fr.outRect;
    if (out.right > out.left && out.bottom > out.top) {
      const int w = out.right - out.left, h = out.bottom - out.top;
      m_Out.assign(static_cast<size_t>(w) * h * SampleBytes(), 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // The buffer is filled with the document's current samples, so pixels the plug-in leaves
          // alone keep their value when it is written back. No rate and no clamping apply: the
          // rectangle must lie inside the document.
          const uint16_t v = Sample(fr.outLoPlane, out.left + x, out.top + y);
          const size_t at = (static_cast<size_t>(y) * w + x) * SampleBytes();
          if (SampleBytes() == 2)
            *reinterpret_cast<uint16_t*>(&m_Out[at]) = v;
          else
            m_Out[at] = static_cast<uint8_t>(v);
        }
      fr.outData = m_Out.data();
      fr.outRowBytes = w * SampleBytes();
      // Copied, because the plug-in sets outRect and outLoPlane for its next request before
      // calling again, while the flush in that call still needs the old ones.
      m_PendingOut = out;
      m_PendingPlane = fr.outLoPlane;
    }
    return 0;
  }

  static int16_t AdvanceState() { return s_Host->Advance(); }
  static void Progress(int32_t done, int32_t total) { s_Host->progress.emplace_back(done, total); }
  // Records the call and paints the source rectangle opaque red into the
  // cairo context, so tests can see where it landed.
  static int16_t DisplayPixels(const HostPixelMap* map, const HostRect32* source, int32_t row, int32_t column,
                               void* platformContext) {
    Display d;
    d.map = *map;
    const int32_t rows = map->bounds.bottom - map->bounds.top, columns = map->bounds.right - map->bounds.left;
    const int planes = map->imageMode == kHostModeGrayScale ? 1 : 3;
    // The copy ends with the last plane's byte of the last pixel. For interleaved RGB of 4 x 2
    // pixels with planeBytes 1, colBytes 3 and rowBytes 12 that is 2 + 12 + 9 + 1 = 24 bytes. An
    // empty map or a null address copies nothing.
    if (map->baseAddr && rows > 0 && columns > 0)
      d.pixels.assign(static_cast<const uint8_t*>(map->baseAddr),
                      static_cast<const uint8_t*>(map->baseAddr) + (planes - 1) * map->planeBytes +
                          (rows - 1) * map->rowBytes + (columns - 1) * map->colBytes + 1);
    d.hadMask = map->masks != nullptr;
    d.source = *source;
    d.row = row;
    d.column = column;
    d.context = static_cast<HostPlatformContext*>(platformContext)->drawingContext;
    s_Host->displays.push_back(std::move(d));
    Display& kept = s_Host->displays.back();
    // Set after the move into the list, from the buffer the kept entry owns. A test that copies a
    // Display gets a map that still points into the original's pixels.
    if (!kept.pixels.empty()) kept.map.baseAddr = kept.pixels.data();
    if (auto* cr = static_cast<cairo_t*>(d.context)) {
      cairo_save(cr);
      cairo_set_source_rgb(cr, 1, 0, 0);
      // cairo takes x before y, so column comes first. The size is that of the source rectangle,
      // and save and restore keep the caller's drawing colour as it was.
      cairo_rectangle(cr, column, row, source->right - source->left, source->bottom - source->top);
      cairo_fill(cr);
      cairo_restore(cr);
    }
    return 0;
  }

  static HostStatus Acquire(const char* name, int32_t, const void** suite) {
    const std::string n(name);
    *suite = nullptr;
    // A refused suite returns its chosen code with *suite null and counts as neither held nor
    // acquired. The requested version is ignored.
    auto refused = s_Host->refuse.find(n);
    if (refused != s_Host->refuse.end()) return refused->second;
    if (n == kHostPropertySuiteName) *suite = &s_Host->m_Property;
    if (n == kHostPluginsSuiteName) *suite = &s_Host->m_Plugins;
    if (n == kHostColorSpaceSuiteName && !s_Host->refuseColorSuite) *suite = &s_Host->m_Color;
    if (n == kHostActionDescriptorSuiteName) *suite = &s_Host->m_Desc;
    if (!*suite) return kHostErrUnknownSuite;
    ++s_Host->held[n];
    ++s_Host->acquisitions;
    return 0;
  }
  static HostStatus Release(const char* name, int32_t) {
    auto it = s_Host->held.find(name);
    // Releasing a suite that is not held is answered with an error, so one release too many shows
    // up in the caller's status instead of as a negative count.
    if (it == s_Host->held.end() || it->second == 0) return kHostErrSuiteNotHeld;
    if (--it->second == 0) s_Host->held.erase(it);
    return 0;
  }
  static int16_t GetProperty(uint32_t, uint32_t key, int32_t, intptr_t* value, HostHandle* complex) {
    // Cleared before the key is looked at, so the caller finds null here on failure too, while
    // *value is written on success alone.
    if (complex) *complex = nullptr;
    if (key != kHostPropertyHighResolution || !s_Host->answerHdpi) return kHostErrUnknownProperty;
    *value = s_Host->hdpi;
    return 0;
  }
  static int16_t SetProperty(uint32_t, uint32_t key, int32_t, intptr_t value, HostHandle) {
    if (key != kHostPropertyWatchSuspension) return kHostErrUnknownProperty;
    s_Host->watch = value;
    return 0;
  }
  static HostStatus GetSpec(HostPluginRef, HostFileSpec* spec) {
    std::snprintf(spec->path, sizeof(spec->path), "%s", s_Host->pluginPath.c_str());
    return 0;
  }
  // A stand-in conversion: Lab is every RGB channel mirrored.
  static HostStatus Convert8(int32_t, int32_t, uint8_t* colours, int16_t count) {
    ++s_Host->colourBatches;
    s_Host->convertedColours += count;
    // Each colour takes four values, and the first is left as it is: {7, 200, 10, 0} becomes {7,
    // 55, 245, 255}. Converting twice gives the start values again.
    for (int i = 0; i < count; ++i)
      for (int c = 1; c <= 3; ++c) colours[i * 4 + c] = static_cast<uint8_t>(255 - colours[i * 4 + c]);
    return 0;
  }
  static HostStatus Convert16(int32_t, int32_t, uint16_t* colours, int16_t count) {
    ++s_Host->colourBatches;
    // Same layout, mirrored within the 0..32768 sample range: 0 becomes 32768, which still fits 16
    // bits.
    for (int i = 0; i < count; ++i)
      for (int c = 1; c <= 3; ++c) colours[i * 4 + c] = static_cast<uint16_t>(32768 - colours[i * 4 + c]);
    return 0;
  }

  // --- action descriptors ---
  Descriptor* Object(HostActionDescriptor d) {
    auto it = m_Objects.find(d);
    return it == m_Objects.end() ? nullptr : &it->second;
  }
  static Entry* Find(Descriptor* d, HostKeyID key) {
    for (Entry& e : *d)
      if (e.key == key) return &e;
    return nullptr;
  }
  // An existing key is replaced in place, so keys put here stay unique and keep the position of
  // their first put. The object is checked before failPutKey, so a bad object reports its own
  // error.
  static HostStatus Put(HostActionDescriptor d, Entry e) {
    Descriptor* desc = s_Host->Object(d);
    if (!desc) return kHostErrBadObject;
    if (s_Host->failPutKey == e.key) return kHostErrMemoryFull;
    if (Entry* old = Find(desc, e.key))
      *old = e;
    else
      desc->push_back(e);
    return 0;
  }
  // An entry of another type counts as missing, so reading raw data as an integer fails like an
  // absent key.
  static const Entry* Get(HostActionDescriptor d, HostKeyID key, HostTypeID type) {
    Descriptor* desc = s_Host->Object(d);
    if (!desc) return nullptr;
    Entry* e = Find(desc, key);
    return e && e->type == type ? e : nullptr;
  }
  // The lambdas capture nothing, as they must to convert to the suite's plain function pointers;
  // they reach the state through s_Host.
  void FillDescriptorSuite() {
    m_Desc.Make = [](HostActionDescriptor* d) -> HostStatus {
      *d = reinterpret_cast<HostActionDescriptor>(s_Host->m_NextId++);
      s_Host->m_Objects[*d] = {};
      return 0;
    };
    m_Desc.Free = [](HostActionDescriptor d) -> HostStatus { return s_Host->m_Objects.erase(d) ? 0 : kHostErrBadObject; };
    m_Desc.HandleToDescriptor = [](HostHandle h, HostActionDescriptor* d) -> HostStatus {
      auto it = s_Host->m_HandleStore.find(h);
      if (it == s_Host->m_HandleStore.end()) return kHostErrParam;
      *d = reinterpret_cast<HostActionDescriptor>(s_Host->m_NextId++);
      // The object is a copy: puts into it leave the handle's entries unchanged until AsHandle
      // makes a new handle from it.
      s_Host->m_Objects[*d] = it->second;
      return 0;
    };
    // Every call makes another handle with a copy of the entries as they are now. The object
    // itself lives on until Free.
    m_Desc.AsHandle = [](HostActionDescriptor d, HostHandle* h) -> HostStatus {
      Descriptor* desc = s_Host->Object(d);
      if (!desc) return kHostErrBadObject;
      *h = s_Host->NewHandle(*desc);
      return 0;
    };
    m_Desc.HasKey = [](HostActionDescriptor d, HostKeyID key, HostBool* has) -> HostStatus {
      Descriptor* desc = s_Host->Object(d);
      if (!desc) return kHostErrBadObject;
      *has = Find(desc, key) ? 1 : 0;
      return 0;
    };
    m_Desc.GetType = [](HostActionDescriptor d, HostKeyID key, HostTypeID* type) -> HostStatus {
      Descriptor* desc = s_Host->Object(d);
      Entry* e = desc ? Find(desc, key) : nullptr;
      // An unknown object and a missing key give the same status here, unlike HasKey, which tells
      // them apart.
      if (!e) return kHostErrNoSuchKey;
      *type = e->type;
      return 0;
    };
    m_Desc.PutInteger = [](HostActionDescriptor d, HostKeyID key, int32_t v) -> HostStatus {
      Entry e;
      e.key = key;
      e.type = kHostTypeInteger;
      e.integer = v;
      return Put(d, e);
    };
    m_Desc.GetInteger = [](HostActionDescriptor d, HostKeyID key, int32_t* v) -> HostStatus {
      const Entry* e = Get(d, key, kHostTypeInteger);
      if (!e) return kHostErrNoSuchKey;
      *v = e->integer;
      return 0;
    };
    m_Desc.PutData = [](HostActionDescriptor d, HostKeyID key, int32_t length, const void* data) -> HostStatus {
      Entry e;
      e.key = key;
      e.type = kHostTypeRawData;
      // Copies by length, so zero bytes inside the data are kept. The length must not be negative,
      // as the cast would make it huge.
      e.data.assign(static_cast<const char*>(data), static_cast<size_t>(length));
      return Put(d, e);
    };
    m_Desc.GetDataLength = [](HostActionDescriptor d, HostKeyID key, int32_t* length) -> HostStatus {
      const Entry* e = Get(d, key, kHostTypeRawData);
      if (!e) return kHostErrNoSuchKey;
      *length = static_cast<int32_t>(e->data.size());
      return 0;
    };
    m_Desc.GetData = [](HostActionDescriptor d, HostKeyID key, void* buffer, int32_t size) -> HostStatus {
      const Entry* e = Get(d, key, kHostTypeRawData);
      if (!e) return kHostErrNoSuchKey;
      // The buffer may be larger than the data; the bytes beyond it are not touched. GetDataLength
      // gives the size needed.
      if (size < static_cast<int32_t>(e->data.size())) return kHostErrBufferTooSmall;
      std::memcpy(buffer, e->data.data(), e->data.size());
      return 0;
    };
  }
  static void DisposeHandle(HostHandle h) {
    // Counts handles that were really in the store; disposing of one twice counts once.
    if (s_Host->m_HandleStore.erase(h)) ++s_Host->disposedHandles;
  }
  static HostReadDescriptorRef OpenRead(HostHandle h, const HostKeyID*) {
    auto it = s_Host->m_HandleStore.find(h);
    if (it == s_Host->m_HandleStore.end()) return nullptr;
    // Points into the handle store, so the handle must not be disposed of while it is read. There
    // is one read position for the whole host: a second open restarts it on its own handle.
    s_Host->m_Reading = &it->second;
    s_Host->m_ReadIndex = 0;
    return reinterpret_cast<HostReadDescriptorRef>(s_Host);
  }
  static int16_t CloseRead(HostReadDescriptorRef) {
    s_Host->m_Reading = nullptr;
    return 0;
  }
  static HostBool GetKey(HostReadDescriptorRef, HostKeyID* key, HostTypeID* type, int32_t* flags) {
    FakeFilterHost* h = s_Host;
    // Shows the current entry without moving on; the value readers do that. Asking again without
    // reading a value gives the same key, and 0 marks the end.
    if (!h->m_Reading || h->m_ReadIndex >= h->m_Reading->size()) return 0;
    const Entry& e = (*h->m_Reading)[h->m_ReadIndex];
    *key = e.key;
    *type = e.type;
    *flags = 0;
    return 1;
  }
  // Moves past the entry even when its type does not match. With an integer followed by a boolean,
  // ReadBoolean fails at first, and the next GetKey already shows the boolean.
  static const Entry* Current(HostTypeID type) {
    FakeFilterHost* h = s_Host;
    if (!h->m_Reading || h->m_ReadIndex >= h->m_Reading->size()) return nullptr;
    const Entry* e = &(*h->m_Reading)[h->m_ReadIndex++];
    return e->type == type ? e : nullptr;
  }
  static int16_t ReadInteger(HostReadDescriptorRef, int32_t* v) {
    const Entry* e = Current(kHostTypeInteger);
    if (!e) return kHostErrNoSuchKey;
    *v = e->integer;
    return 0;
  }
  static int16_t ReadUnitFloat(HostReadDescriptorRef, HostTypeID* unit, double* v) {
    const Entry* e = Current(kHostTypeUnitFloat);
    if (!e) return kHostErrNoSuchKey;
    *unit = e->unitOrEnumType;
    *v = e->number;
    return 0;
  }
  static int16_t ReadBoolean(HostReadDescriptorRef, HostBool* v) {
    const Entry* e = Current(kHostTypeBoolean);
    if (!e) return kHostErrNoSuchKey;
    *v = e->integer ? 1 : 0;
    return 0;
  }
  static int16_t ReadEnumerated(HostReadDescriptorRef, HostTypeID* type, HostTypeID* value) {
    const Entry* e = Current(kHostTypeEnumerated);
    if (!e) return kHostErrNoSuchKey;
    *type = e->unitOrEnumType;
    *value = e->enumValue;
    return 0;
  }
};

// Being inline, the definition can sit in a header that several test sources include and still be
// one variable for the whole program.
inline FakeFilterHost* FakeFilterHost::s_Host = nullptr;
