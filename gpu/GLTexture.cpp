/*
 * Carries texels from a heap buffer into OpenGL textures and lets single-colour tiles share one
 * texture per context. Setup fixes size and format, LockAll or LockRect hands out a buffer to
 * fill, and Unlock converts, uploads and frees it. When the uniform test finds one colour, Unlock
 * turns to the context's MonotoneCache, which finds or builds a matching texture and shares its
 * counted name. Filter setters only note the wanted value, which Bind applies later. Uploading,
 * binding and deleting names need a current context.
 */
#include "gpu/GLTexture.h"

#include "gpu/DvLog.h"
#include "gpu/GLExtensions.h"
#include "gpu/GPUCaps.h"
#include "gpu/OGL.h"
#include "gpu/TexelOps.h"
#include "gpu/TextureFormat.h"
#include "gpu/TextureHeap.h"

#include <climits>
#include <cstring>

#ifndef GL_TEXTURE_STORAGE_HINT_APPLE
#define GL_TEXTURE_STORAGE_HINT_APPLE 0x85BC
#endif
#ifndef GL_STORAGE_SHARED_APPLE
#define GL_STORAGE_SHARED_APPLE 0x85BF
#endif

namespace Vorla {
namespace GPU {

namespace {

// The capabilities of the current context's screen.
GPUCaps* currentCaps()
{
    OGL* context = OGL::Current();
    // Without a current context, or with one that has no owner, the capabilities asked for are
    // those of screen -1.
    return context && context->owner ? GPUCaps::ForWidget(context->owner) : GPUCaps::ForScreen(-1);
}

int floorPowerOfTwo(int v)
{
    // For 100 the loop stops at 64, because 64 exceeds 100 / 2. Comparing with v / 2 rather than
    // doubling p first avoids overflow near INT_MAX. Values below 2 give 1.
    int p = 1;
    while (p <= v / 2)
        p *= 2;
    return p;
}

int log2Of(int v)
{
    // Rounds down: 256 gives 8, and so does 300.
    int l = 0;
    while ((1 << (l + 1)) <= v)
        ++l;
    return l;
}

void clearLock(TextureLock& lock)
{
    lock = TextureLock();
}

} // namespace

GLint MinFilterFor(int mode, int levels)
{
    // With a single level there is nothing to choose between, so modes 1 and 2 both become plain
    // linear filtering.
    if (levels <= 1)
        return mode == 1 || mode == 2 ? GL_LINEAR : GL_NEAREST;
    if (mode == 1)
        return GL_LINEAR_MIPMAP_NEAREST;
    if (mode == 2)
        return GL_LINEAR_MIPMAP_LINEAR;
    return GL_NEAREST_MIPMAP_NEAREST;
}

GLint MagFilterFor(int mode)
{
    // OpenGL has no mipmapped magnification filters, so modes 1 and 2 coincide here.
    return mode == 1 || mode == 2 ? GL_LINEAR : GL_NEAREST;
}

// ---------------------------------------------------------------------------
// The texture object

GLTexture::~GLTexture()
{
    ReleaseName();
}

void GLTexture::ReleaseName(bool deleteGL)
{
    if (name_) {
        // The count is a plain integer, so all holders of a name must stay on one thread. The
        // record is freed with its last holder even when deleteGL is false; only the GL call is
        // left out then.
        if (--name_->refCount <= 0) {
            if (deleteGL && name_->glName)
                glDeleteTextures(1, &name_->glName);
            delete name_;
        }
        name_ = nullptr;
    }
    state = 0;
}

void GLTexture::ShareName(const GLTexture& other)
{
    // Already sharing the name: releasing and taking it again would be pointless, and only the
    // state may differ.
    if (name_ == other.name_) {
        state = other.state;
        return;
    }
    ReleaseName();
    name_ = other.name_;
    if (name_)
        ++name_->refCount;
    state = other.state;
}

bool GLTexture::Setup(int w, int h, int f, int clamp, bool mipmaps, int minMode, int magMode)
{
    const GPUCaps* caps = currentCaps();
    const int limit = caps->maxTextureSize > 0 ? caps->maxTextureSize : INT_MAX;
    // Sizes are rounded down to a power of two within the driver's limit, so width and height can
    // be smaller than requested: 300 by 100 becomes 256 by 64. Callers must size their pixels by
    // the stored values.
    const int newWidth = floorPowerOfTwo(qBound(1, w, limit));
    const int newHeight = floorPowerOfTwo(qBound(1, h, limit));
    // The longer side decides how many halvings reach 1 by 1: 256 by 64 has 8 + 1 = 9 levels.
    const int newLevels = mipmaps ? qMax(log2Of(newWidth), log2Of(newHeight)) + 1 : 1;
    if (name_ && newWidth == width && newHeight == height && f == format && newLevels == levels && clamp == clampToEdge)
        return true;
    // The old storage no longer fits. No GL texture is made here; the next Unlock creates it.
    ReleaseName();
    width = newWidth;
    height = newHeight;
    levels = newLevels;
    state = 0;
    format = f;
    clampToEdge = clamp;
    minFilterMode = minMode;
    magFilterMode = magMode;
    return true;
}

void GLTexture::SetMinFilterMode(int mode)
{
    if (mode == minFilterMode)
        return;
    minFilterMode = mode;
    // No GL call is made, so the mode can be changed without a current context.
    minFilterWanted = MinFilterFor(mode, levels);
}

void GLTexture::SetMagFilterMode(int mode)
{
    if (mode == magFilterMode)
        return;
    magFilterMode = mode;
    magFilterWanted = MagFilterFor(mode);
}

void GLTexture::Bind()
{
    if (!name_)
        return;
    // Binding comes first because glTexParameteri acts on the bound texture. The applied values
    // are remembered to spare the driver repeated calls.
    glBindTexture(GL_TEXTURE_2D, name_->glName);
    if (minFilterWanted != minFilterApplied) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilterWanted);
        minFilterApplied = minFilterWanted;
    }
    if (magFilterWanted != magFilterApplied) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilterWanted);
        magFilterApplied = magFilterWanted;
    }
}

// ---------------------------------------------------------------------------
// Locks

bool GLTexture::LockAll(TextureLock& lock, bool testUniform)
{
    clearLock(lock);
    if (width <= 0 || height <= 0 || levels < 1) {
        qCCritical(dvLogCategory(), "Texture not initialized\n");
        return false;
    }
    // A shared single-colour texture is never written.
    if (name_ && (testUniform || state != 0))
        ReleaseName();
    // The buffer is laid out in the texture's own format, even if PrepareLock then picks another
    // upload format; Unlock does the conversion.
    lock.rows = height;
    lock.rowBytes = width * TextureFormatBytes(format);
    lock.texture = this;
    lock.format = format;
    lock.mode = testUniform ? 1 : 0;
    return PrepareLock(lock);
}

bool GLTexture::LockRect(TextureLock& lock, const Detail::RectT<int>* rect, bool testUniform)
{
    clearLock(lock);
    // A shared single-colour texture holds no content of its own to update
    // in part.
    if (!name_ || state != 0) {
        qCCritical(dvLogCategory(), "Updated texture don't created\n");
        return false;
    }
    if (!rect || rect->isEmpty() || !Detail::RectT<int>(0, 0, width, height).contains(*rect)) {
        qCCritical(dvLogCategory(), "Invalid locked rectange\n");
        return false;
    }
    // Only a rectangle covering the whole texture may be tested for one colour, since a shared
    // texture replaces all of the content.
    const bool whole = rect->x0 == 0 && rect->y0 == 0 && rect->x1 == width && rect->y1 == height;
    if (whole && testUniform && name_)
        ReleaseName();
    lock.rows = rect->height();
    lock.rowBytes = rect->width() * TextureFormatBytes(format);
    // Only the pointer is kept, so the caller's rectangle must live unchanged until Unlock.
    lock.rect = rect;
    lock.texture = this;
    lock.format = format;
    lock.mode = whole && testUniform ? 1 : 0;
    return PrepareLock(lock);
}

bool GLTexture::PrepareLock(TextureLock& lock)
{
    const GPUCaps* caps = currentCaps();
    const int f = lock.format;
    // Chooses a format the driver accepts. Formats 0 and 1 prefer 2 and then 7, while 2 and 6 go
    // straight to 7. Any other unsupported format is marked as having no conversion, and its
    // pixels are later discarded.
    if (f < 0 || f >= kTextureFormatCount || !caps->formatSupported[f]) {
        switch (f) {
        case 0:
        case 1:
            lock.format = caps->formatSupported[2] ? 2 : 7;
            break;
        case 2:
        case 6:
            lock.format = 7;
            break;
        default:
            qCCritical(dvLogCategory(), "Convertion not found for texture format: %d\n", f);
            lock.format = 7;
            lock.mode = kLockNoConversion;
            break;
        }
    }
    lock.pixels = TextureHeap::Instance().Alloc(size_t(lock.rows) * size_t(lock.rowBytes));
    return true;
}

void GLTexture::Unlock(TextureLock& lock)
{
    // A finished lock has been reset to null pointers, so unlocking it again does nothing.
    if (!lock.texture || !lock.pixels)
        return;
    TextureHeap& heap = TextureHeap::Instance();
    OGL* context = OGL::Current();
    // Nothing can be made of these pixels, so the texture gets a shared zero-filled one under key
    // 0 instead.
    if (lock.mode == kLockNoConversion) {
        if (context)
            context->monotoneCache.Acquire(0, lock);
        heap.Free(lock.pixels);
        clearLock(lock);
        return;
    }
    const Detail::RectT<int> area = lock.rect ? *lock.rect : Detail::RectT<int>(0, 0, width, height);
    const int areaWidth = area.width();
    const int areaHeight = area.height();
    // Converted in place, keeping the row length computed for format 6. This must precede the
    // steps below, which count on it having been done.
    if (format == 6 && lock.format == 7)
        ConvertTexels(lock.pixels, 7, lock.rowBytes, lock.pixels, areaWidth, areaHeight, 6);
    if (lock.mode != 0) {
        uint32_t key = 0;
        // The mode now changes meaning from a request to the verdict: 0 means mixed content and
        // leads to a normal upload, anything else becomes the state of the shared texture.
        lock.mode = DetectUniform(&key, lock.pixels, *this, format);
        if (lock.mode != 0 && context) {
            context->monotoneCache.Acquire(key, lock);
            heap.Free(lock.pixels);
            clearLock(lock);
            return;
        }
    }
    const int lockFormat = lock.format;
    const int bytes = TextureFormatBytes(lockFormat);
    uint8_t* buffer = lock.pixels;
    // Format 6 is excluded because it was already converted above. The other fall-backs get a new
    // buffer, as the texel size may change.
    if (lockFormat != format && format != 6) {
        uint8_t* converted = heap.Alloc(size_t(areaWidth) * areaHeight * bytes);
        ConvertTexels(converted, lockFormat, areaWidth * bytes, buffer, areaWidth, areaHeight, format);
        heap.Free(buffer);
        buffer = converted;
    }
    const TextureFormatGL& info = TextureFormatInfo(lockFormat);
    // A whole-texture lock with the uniform test dropped the name: a new
    // name has no storage yet, so even a locked rectangle (which then covers
    // the whole texture) is defined in full.
    const bool fresh = !name_;
    if (!name_) {
        name_ = new GLTextureName();
        glGenTextures(1, &name_->glName);
    }
    glBindTexture(GL_TEXTURE_2D, name_->glName);
    const GLclampf priority = 0.9f;
    glPrioritizeTextures(1, &name_->glName, &priority);
    const GPUCaps* caps = currentCaps();
    // Drivers without the texture-range extension would reject this parameter with a GL error.
    if (caps->extensions & kExtTextureRange)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_STORAGE_HINT_APPLE, GL_STORAGE_SHARED_APPLE);
    const GLint wrap = clampToEdge == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    const bool processorMipmaps = levels >= 2 && !(caps->extensions & kExtGenerateMipmap);
    // Must be switched on before the upload, because the driver builds the smaller levels when
    // level 0 is written. Without the extension the loops below compute them on the processor.
    if (levels >= 2 && (caps->extensions & kExtGenerateMipmap)) {
        glHint(GL_GENERATE_MIPMAP_HINT_SGIS, GL_NICEST);
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
    }
    // Wanted and applied are set together, so the next Bind does not send the same filters again.
    minFilterWanted = minFilterApplied = MinFilterFor(minFilterMode, levels);
    magFilterWanted = magFilterApplied = MagFilterFor(magFilterMode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilterApplied);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilterApplied);
    // Rows are packed without padding, so the alignment may not exceed what a row length is sure
    // to be a multiple of: the texel size, or a single byte for formats 0 and 1.
    const GLint alignment = lockFormat == 0 || lockFormat == 1 ? 1 : bytes;
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    if (!lock.rect || fresh) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilterApplied);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        // Limits sampling to the levels defined here; with OpenGL's default maximum a mipmap
        // filter would find the chain incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
        int w = width;
        int h = height;
        // Each pass uploads one level and, if the processor makes the mipmaps, halves it for the
        // next. A side stops at 1: 8 by 2 is followed by 4 by 1, 2 by 1 and 1 by 1, matching the 4
        // levels from Setup.
        for (int level = 0;; ++level) {
            glTexImage2D(GL_TEXTURE_2D, level, info.internalFormat, w, h, 0, info.format, info.type, buffer);
            if (!processorMipmaps || level == levels - 1)
                break;
            const int nw = qMax(1, w / 2);
            const int nh = qMax(1, h / 2);
            uint8_t* next = heap.Alloc(size_t(nw) * nh * bytes);
            DownsampleTexels(next, nw * bytes, buffer, w, h, lockFormat);
            // The larger level is freed only after the smaller one has been derived from it, so
            // one buffer is left when the loop ends.
            heap.Free(buffer);
            buffer = next;
            w = nw;
            h = nh;
        }
    } else {
        Detail::RectT<int> r = area;
        for (int level = 0;; ++level) {
            glTexSubImage2D(GL_TEXTURE_2D, level, r.x0, r.y0, r.width(), r.height(), info.format, info.type, buffer);
            if (!processorMipmaps || level == levels - 1)
                break;
            // The edges are halved separately, so the result can be wider than half the width.
            // Columns 3 to 6 become 1 to 3, two wide, while halving the width of 3 gives just one;
            // column 1 is then copied from column 0.
            const Detail::RectT<int> n(r.x0 / 2, r.y0 / 2, qMax(1, r.x1 / 2), qMax(1, r.y1 / 2));
            const int nw = n.width();
            const int nh = n.height();
            uint8_t* next = heap.Alloc(size_t(nw) * nh * bytes);
            DownsampleTexels(next, nw * bytes, buffer, r.width(), r.height(), lockFormat);
            // An odd edge leaves a column or row the halving did not reach:
            // it repeats its neighbour.
            const int dw = qMax(1, r.width() / 2);
            const int dh = qMax(1, r.height() / 2);
            for (int y = 0; y < nh; ++y) {
                uint8_t* row = next + size_t(y) * nw * bytes;
                if (y >= dh)
                    std::memcpy(row, next + size_t(dh - 1) * nw * bytes, size_t(nw) * bytes);
                for (int x = dw; x < nw; ++x)
                    std::memcpy(row + size_t(x) * bytes, row + size_t(dw - 1) * bytes, bytes);
            }
            heap.Free(buffer);
            buffer = next;
            r = n;
        }
    }
    heap.Free(buffer);
    clearLock(lock);
}

// ---------------------------------------------------------------------------
// The single-colour cache

MonotoneCache::~MonotoneCache()
{
    // Makes no GL calls, so the cache can be destroyed when its context is no longer current.
    Forget();
}

void MonotoneCache::Acquire(uint32_t key, TextureLock& lock)
{
    GLTexture* t = lock.texture;
    const auto range = entries_.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        const GLTexture& c = *it->second;
        // Several entries may have the same key, because the key does not cover the shape. The
        // format compared is that of the upload, which can differ from the tile's own.
        if (c.width == t->width && c.height == t->height && c.levels == t->levels &&
            c.clampToEdge == t->clampToEdge && c.format == lock.format) {
            t->ShareName(c);
            return;
        }
    }
    auto c = std::make_unique<GLTexture>();
    c->Setup(t->width, t->height, lock.format, t->clampToEdge, t->levels > 1, t->minFilterMode, 0);
    TextureLock cl;
    // Locking without the uniform test keeps the new texture's Unlock from running DetectUniform
    // on it.
    if (!c->LockAll(cl, false))
        return;
    if (lock.mode == kLockNoConversion) {
        std::memset(cl.pixels, 0, size_t(cl.rows) * size_t(cl.rowBytes));
        c->Unlock(cl);
        c->state = -2;
    } else {
        // The tile's pixels may still be in its own format, since the cache is consulted before
        // the general conversion in Unlock.
        if (c->format != t->format) {
            ConvertTexels(cl.pixels, c->format, cl.rowBytes, lock.pixels, t->width, t->height, t->format);
        } else if (cl.rowBytes == lock.rowBytes) {
            std::memcpy(cl.pixels, lock.pixels, size_t(cl.rows) * size_t(cl.rowBytes));
        } else {
            const int row = qMin(cl.rowBytes, lock.rowBytes);
            for (int y = 0; y < cl.rows; ++y)
                std::memcpy(cl.pixels + size_t(y) * cl.rowBytes, lock.pixels + size_t(y) * lock.rowBytes, row);
        }
        c->Unlock(cl);
        // Set before ShareName, which copies it to the tile. A nonzero state makes LockAll drop
        // the shared name and LockRect refuse it, so one tile cannot overwrite the others.
        c->state = lock.mode;
    }
    t->ShareName(*c);
    // The cache's own reference keeps the GL texture alive after the last tile has let go.
    entries_.emplace(key, std::move(c));
}

void MonotoneCache::Clear()
{
    // Destroying the entries drops only the cache's references; a name still shown by a tile
    // survives until that tile releases it.
    entries_.clear();
}

void MonotoneCache::Forget()
{
    // Releasing the names first leaves the destructors run by clear() nothing to delete in OpenGL.
    for (auto& entry : entries_)
        entry.second->ReleaseName(false);
    entries_.clear();
}

} // namespace GPU
} // namespace Vorla
