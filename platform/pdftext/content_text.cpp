#include "platform/pdftext/content_text.h"

#include <mupdf/pdf.h>

#include <cstring>
#include <vector>

namespace zorv::pdftext {
namespace {

// fz_concat and fz_pre_translate, their arithmetic in the same order, so
// that the results are the library's to the bit (a NaN's sign aside):
// called through the library, the two took a tenth of the reading.
fz_matrix Concatenated(const fz_matrix& one, const fz_matrix& two) {
  fz_matrix m;
  m.a = one.a * two.a + one.b * two.c;
  m.b = one.a * two.b + one.b * two.d;
  m.c = one.c * two.a + one.d * two.c;
  m.d = one.c * two.b + one.d * two.d;
  m.e = one.e * two.a + one.f * two.c + two.e;
  m.f = one.e * two.b + one.f * two.d + two.f;
  return m;
}

void PreTranslate(fz_matrix& m, float tx, float ty) {
  m.e += tx * m.a + ty * m.c;
  m.f += tx * m.b + ty * m.d;
}

struct GraphicsState {
  fz_matrix ctm = fz_identity;
  fz_colorspace* fill = nullptr;  // kept
  float fillValues[FZ_MAX_COLORS] = {0};
  fz_color_params fillParams = fz_default_color_params;
  pdf_text_state text{};  // its font kept
};

// The text and colour operators of a page, taken as MuPDF's drawing
// interpreter takes them, down to the same calls for each glyph's matrix.
class ContentReader {
 public:
  ContentReader(fz_context* ctx, RecordBuilder& records, fz_matrix ctm) : ctx_(ctx), records_(records) {
    GraphicsState base;
    base.ctm = ctm;
    base.fill = fz_keep_colorspace(ctx_, fz_device_gray(ctx_));
    base.text.scale = 1;
    base.text.size = -1;
    states_.push_back(base);
  }
  ~ContentReader() {
    while (!states_.empty()) Drop();
  }
  ContentReader(const ContentReader&) = delete;
  ContentReader& operator=(const ContentReader&) = delete;

  bool LeftToDrawing() const { return leftToDrawing_; }
  fz_cookie* Cookie() { return &cookie_; }

  // Stops reading: the page is read by drawing it.
  void LeaveToDrawing() {
    leftToDrawing_ = true;
    cookie_.abort = 1;
  }

  GraphicsState& State() { return states_.back(); }

  // The processor whose count of hidden layers the interpreter keeps.
  void WatchHidden(const pdf_processor* processor) { hiddenBy_ = processor; }

  // The font set, and its glyphs, may lie where an earlier one's did.
  void FontChanged() {
    codes_.font = nullptr;
    frameKnown_ = false;
  }

  void Save() {
    GraphicsState copy = states_.back();
    fz_keep_colorspace(ctx_, copy.fill);
    pdf_keep_font(ctx_, copy.text.font);
    states_.push_back(copy);
  }

  void Restore() {
    if (states_.size() <= bottom_ + 1) {
      fz_warn(ctx_, "gstate underflow in content stream");
      return;
    }
    // Text not yet painted would take the state restored.
    if (unpainted_) return LeaveToDrawing();
    Drop();
    rgbKnown_ = false;
  }

  void Transform(fz_matrix m) {
    if (unpainted_) return LeaveToDrawing();
    State().ctm = fz_concat(m, State().ctm);
  }

  // Where the drawing interpreter paints the text gathered so far.
  void Painted() { unpainted_ = false; }

  void SetFillSpace(fz_colorspace* cs) {
    Painted();
    rgbKnown_ = false;
    if (!cs) return LeaveToDrawing();  // a pattern
    GraphicsState& s = State();
    fz_drop_colorspace(ctx_, s.fill);
    s.fill = fz_keep_colorspace(ctx_, cs);
    s.fillValues[0] = s.fillValues[1] = s.fillValues[2] = 0;
    s.fillValues[3] = 1;
    if (pdf_is_tint_colorspace(ctx_, cs))
      for (int i = 0, n = fz_colorspace_n(ctx_, cs); i < n; ++i) s.fillValues[i] = 1.0f;
  }

  void SetFillColor(const float* v) {
    Painted();
    rgbKnown_ = false;
    GraphicsState& s = State();
    fz_clamp_color(ctx_, s.fill, v, s.fillValues);
  }

  // A colour setting that is applied as text is painted.
  fz_color_params& FillParams() {
    if (unpainted_) LeaveToDrawing();
    rgbKnown_ = false;
    return State().fillParams;
  }

  void BeginText() {
    tos_.tm = fz_identity;
    tos_.tlm = fz_identity;
  }
  pdf_text_object_state& TextObject() { return tos_; }

  void ShowText(pdf_obj* text) {
    if (!Showable()) return;
    if (pdf_is_array(ctx_, text)) {
      const int n = pdf_array_len(ctx_, text);
      for (int i = 0; i < n && !leftToDrawing_; ++i) {
        pdf_obj* item = pdf_array_get(ctx_, text, i);
        if (pdf_is_string(ctx_, item))
          ShowString(reinterpret_cast<const unsigned char*>(pdf_to_str_buf(ctx_, item)), pdf_to_str_len(ctx_, item));
        else
          ShowSpace(-pdf_to_real(ctx_, item) * State().text.size * 0.001f);
      }
    } else if (pdf_is_string(ctx_, text)) {
      ShowString(reinterpret_cast<const unsigned char*>(pdf_to_str_buf(ctx_, text)), pdf_to_str_len(ctx_, text));
    }
  }

  void ShowText(const char* s, std::size_t len) {
    if (Showable()) ShowString(reinterpret_cast<const unsigned char*>(s), len);
  }

  void RunForm(pdf_obj* form, pdf_obj* pageResources, pdf_processor* self) {
    if (unpainted_) return LeaveToDrawing();
    pdf_cycle_list here;
    if (!form || pdf_cycle(ctx_, &here, cycle_, form)) return;
    pdf_cycle_list* const outer = cycle_;
    cycle_ = &here;
    const std::size_t outerBottom = bottom_;
    const std::size_t depth = states_.size();
    fz_try(ctx_) {
      Save();
      State().ctm = fz_concat(fz_concat(pdf_xobject_matrix(ctx_, form), fz_identity), State().ctm);
      Save();  // the form's own operators restore no further than this
      bottom_ = states_.size() - 1;
      pdf_obj* resources = pdf_xobject_resources(ctx_, form);
      if (!resources) resources = pageResources;
      pdf_process_contents(ctx_, self, pdf_get_bound_document(ctx_, form), resources, form, &cookie_);
    }
    fz_always(ctx_) {
      bottom_ = outerBottom;
      cycle_ = outer;
      while (states_.size() > depth) Drop();
      rgbKnown_ = false;
    }
    fz_catch(ctx_) { fz_rethrow(ctx_); }
  }

 private:
  void Drop() {
    GraphicsState& s = states_.back();
    fz_drop_colorspace(ctx_, s.fill);
    pdf_drop_font(ctx_, s.text.font);
    states_.pop_back();
  }

  // Whether text in the present state is read here.
  bool Showable() {
    if (leftToDrawing_) return false;
    const GraphicsState& s = State();
    pdf_font_desc* font = s.text.font;
    if (!font || font->wmode != 0 || fz_font_t3_procs(ctx_, font->font) || s.text.render != 0 || hiddenBy_->hidden) {
      LeaveToDrawing();
      return false;
    }
    return true;
  }

  // What a character of the present font gives, worked out once.
  struct Character {
    int cid = -1;
    float width = 0;    // its width in the font's metrics, in ems
    int gid = 0;
    float advance = 0;  // the glyph's own advance, in ems
    int ucs[8] = {0};
    int count = 0;      // characters it stands for
  };

  void Describe(pdf_font_desc* font, int cid, Character& c) {
    c.cid = cid;
    c.width = pdf_lookup_hmtx(ctx_, font, cid).w * 0.001f;
    c.gid = pdf_font_cid_to_gid(ctx_, font, cid);
    c.advance = fz_advance_glyph(ctx_, font->font, c.gid, 0);
    c.count = 0;
    if (font->to_unicode) c.count = pdf_lookup_cmap_full(font->to_unicode, static_cast<unsigned int>(cid), c.ucs);
    if (c.count == 0 && static_cast<std::size_t>(cid) < font->cid_to_ucs_len) {
      c.ucs[0] = font->cid_to_ucs[cid];
      c.count = 1;
    }
    if (c.count == 0 || (c.count == 1 && c.ucs[0] == 0)) {
      c.ucs[0] = FZ_REPLACEMENT_CHARACTER;
      c.count = 1;
    }
  }

  // The characters of one-byte codes of the font last shown: a simple
  // font's every character, most of a page's text.
  struct ByteCodes {
    const pdf_font_desc* font = nullptr;
    unsigned generation = 1;
    unsigned known[256] = {0};  // the generation an entry was worked out in
    Character characters[256];
  };

  void ShowString(const unsigned char* at, std::size_t len) {
    pdf_font_desc* font = State().text.font;
    if (codes_.font != font) {
      codes_.font = font;
      ++codes_.generation;
    }
    const unsigned char* end = at + len;
    Character multiByte;
    bool penReady = false;
    while (at < end) {
      const Character* c = nullptr;
      const unsigned char code = *at;
      int w = 1;
      unsigned int cpt = code;
      if (codes_.known[code] == codes_.generation) {
        c = &codes_.characters[code];
        ++at;
      } else {
        w = pdf_decode_cmap(font->encoding, const_cast<unsigned char*>(at), const_cast<unsigned char*>(end), &cpt);
        at += w;
        const int cid = pdf_lookup_cmap(font->encoding, cpt);
        // Whether a byte alone is a code depends on that byte alone.
        Character& into = w == 1 ? codes_.characters[code] : multiByte;
        if (cid >= 0) {
          Describe(font, cid, into);
        } else {
          into.cid = -1;
        }
        if (w == 1) codes_.known[code] = codes_.generation;
        c = &into;
      }
      if (c->cid >= 0) {
        if (!penReady) {
          PreparePen(font);
          penReady = true;
        }
        ShowCharacter(*c);
      } else {
        fz_warn(ctx_, "cannot encode character");
      }
      if (cpt == 32 && w == 1) ShowSpace(State().text.word_space);
    }
  }

  void ShowSpace(float adjust) { PreTranslate(tos_.tm, adjust * State().text.scale, 0); }

  // What every glyph of one string shares: the glyph matrix but for its
  // origin, and with it the glyphs' frame, and the fill colour. Showing
  // text moves only the origin.
  void PreparePen(pdf_font_desc* font) {
    const GraphicsState& s = State();
    const pdf_text_state& t = s.text;
    fz_matrix tsm;
    tsm.a = t.size * t.scale;
    tsm.b = 0;
    tsm.c = 0;
    tsm.d = t.size;
    tsm.e = 0;
    tsm.f = t.rise;
    const fz_matrix trm = Concatenated(tsm, tos_.tm);
    if (!rgbKnown_) {
      ToRgb(ctx_, s.fill, s.fillValues, s.fillParams, rgb_);
      rgbKnown_ = true;
    }
    if (!frameKnown_ || frameFont_ != font->font || trm.a != frameTrm_.a || trm.b != frameTrm_.b ||
        trm.c != frameTrm_.c || trm.d != frameTrm_.d || std::memcmp(&s.ctm, &frameCtm_, sizeof frameCtm_) != 0) {
      frame_ = FrameOf(ctx_, font->font, trm, s.ctm);
      frameFont_ = font->font;
      frameTrm_ = trm;
      frameCtm_ = s.ctm;
      frameKnown_ = true;
    }
  }

  // A glyph at the pen, which then moves on by its advance; the origin's
  // arithmetic is Concatenated's for the string's glyph matrix.
  void ShowCharacter(const Character& c) {
    const GraphicsState& s = State();
    const pdf_text_state& t = s.text;
    const float advance = (c.width * t.size + t.char_space) * t.scale;
    const fz_matrix& tm = tos_.tm;
    const float noShift = 0;
    const float x = noShift * tm.a + t.rise * tm.c + tm.e;
    const float y = noShift * tm.b + t.rise * tm.d + tm.f;
    AddGlyph(records_, frame_, c.advance, c.ucs[0], x, y, s.ctm, rgb_);
    for (int i = 1; i < c.count; ++i) records_.AddCharacter(static_cast<char32_t>(c.ucs[i]));
    unpainted_ = true;
    PreTranslate(tos_.tm, advance, 0);
  }

  fz_context* ctx_;
  RecordBuilder& records_;
  const pdf_processor* hiddenBy_ = nullptr;
  std::vector<GraphicsState> states_;
  std::size_t bottom_ = 0;  // the lowest state a Q may uncover
  pdf_text_object_state tos_{};
  pdf_cycle_list* cycle_ = nullptr;
  fz_cookie cookie_{};
  bool leftToDrawing_ = false;
  bool unpainted_ = false;  // glyphs shown since the drawing interpreter last painted text
  bool rgbKnown_ = false;
  int rgb_[3] = {0, 0, 0};
  bool frameKnown_ = false;
  fz_font* frameFont_ = nullptr;
  fz_matrix frameTrm_{};
  fz_matrix frameCtm_{};
  GlyphFrame frame_{};
  ByteCodes codes_;
};

struct Processor {
  pdf_processor super;
  ContentReader* reader;
};

ContentReader& R(pdf_processor* p) { return *reinterpret_cast<Processor*>(p)->reader; }

void Install(pdf_processor* p) {
  p->op_q = [](fz_context*, pdf_processor* p) { R(p).Save(); };
  p->op_Q = [](fz_context*, pdf_processor* p) { R(p).Restore(); };
  p->op_cm = [](fz_context*, pdf_processor* p, float a, float b, float c, float d, float e, float f) {
    R(p).Transform(fz_make_matrix(a, b, c, d, e, f));
  };

  p->op_gs_SMask = [](fz_context*, pdf_processor* p, pdf_obj* smask, pdf_obj*, float*, int) {
    if (smask) R(p).LeaveToDrawing();
  };
  p->op_ri = [](fz_context*, pdf_processor* p, const char* intent) {
    R(p).FillParams().ri = static_cast<uint8_t>(fz_lookup_rendering_intent(intent));
  };
  p->op_gs_OP = [](fz_context*, pdf_processor* p, int b) { R(p).FillParams().op = static_cast<uint8_t>(b); };
  p->op_gs_op = [](fz_context*, pdf_processor* p, int b) { R(p).FillParams().op = static_cast<uint8_t>(b); };
  p->op_gs_OPM = [](fz_context*, pdf_processor* p, int i) { R(p).FillParams().opm = static_cast<uint8_t>(i); };
  p->op_gs_UseBlackPtComp = [](fz_context* ctx, pdf_processor* p, pdf_obj* name) {
    R(p).FillParams().bp = static_cast<uint8_t>(pdf_name_eq(ctx, name, PDF_NAME(ON)));
  };

  p->op_BT = [](fz_context*, pdf_processor* p) { R(p).BeginText(); };
  p->op_ET = [](fz_context*, pdf_processor* p) { R(p).Painted(); };
  p->op_Tc = [](fz_context*, pdf_processor* p, float v) { R(p).State().text.char_space = v; };
  p->op_Tw = [](fz_context*, pdf_processor* p, float v) { R(p).State().text.word_space = v; };
  p->op_Tz = [](fz_context*, pdf_processor* p, float v) { R(p).State().text.scale = v / 100; };
  p->op_TL = [](fz_context*, pdf_processor* p, float v) { R(p).State().text.leading = v; };
  p->op_Tf = [](fz_context* ctx, pdf_processor* p, const char*, pdf_font_desc* font, float size) {
    pdf_text_state& t = R(p).State().text;
    pdf_font_desc* old = t.font;
    t.font = pdf_keep_font(ctx, font);
    pdf_drop_font(ctx, old);
    t.size = size;
    R(p).FontChanged();
  };
  p->op_Tr = [](fz_context*, pdf_processor* p, int v) { R(p).State().text.render = v; };
  p->op_Ts = [](fz_context*, pdf_processor* p, float v) { R(p).State().text.rise = v; };
  p->op_Td = [](fz_context*, pdf_processor* p, float tx, float ty) { pdf_tos_translate(&R(p).TextObject(), tx, ty); };
  p->op_TD = [](fz_context*, pdf_processor* p, float tx, float ty) {
    R(p).State().text.leading = -ty;
    pdf_tos_translate(&R(p).TextObject(), tx, ty);
  };
  p->op_Tm = [](fz_context*, pdf_processor* p, float a, float b, float c, float d, float e, float f) {
    pdf_tos_set_matrix(&R(p).TextObject(), a, b, c, d, e, f);
  };
  p->op_Tstar = [](fz_context*, pdf_processor* p) {
    pdf_tos_newline(&R(p).TextObject(), R(p).State().text.leading);
  };
  p->op_TJ = [](fz_context*, pdf_processor* p, pdf_obj* array) { R(p).ShowText(array); };
  p->op_Tj = [](fz_context*, pdf_processor* p, char* s, size_t len) { R(p).ShowText(s, len); };
  p->op_squote = [](fz_context*, pdf_processor* p, char* s, size_t len) {
    pdf_tos_newline(&R(p).TextObject(), R(p).State().text.leading);
    R(p).ShowText(s, len);
  };
  p->op_dquote = [](fz_context*, pdf_processor* p, float aw, float ac, char* s, size_t len) {
    R(p).State().text.word_space = aw;
    R(p).State().text.char_space = ac;
    pdf_tos_newline(&R(p).TextObject(), R(p).State().text.leading);
    R(p).ShowText(s, len);
  };

  // Only the fill colour colours painted text; patterns draw content of
  // their own, so a page using one is drawn.
  p->op_cs = [](fz_context*, pdf_processor* p, const char* name, fz_colorspace* cs) {
    R(p).SetFillSpace(std::strcmp(name, "Pattern") == 0 ? nullptr : cs);
  };
  p->op_CS = [](fz_context*, pdf_processor* p, const char* name, fz_colorspace*) {
    R(p).Painted();
    if (std::strcmp(name, "Pattern") == 0) R(p).LeaveToDrawing();
  };
  p->op_sc_color = [](fz_context*, pdf_processor* p, int, float* color) { R(p).SetFillColor(color); };
  p->op_SC_color = [](fz_context*, pdf_processor* p, int, float*) { R(p).Painted(); };
  p->op_sc_pattern = [](fz_context*, pdf_processor* p, const char*, pdf_pattern*, int, float*) {
    R(p).LeaveToDrawing();
  };
  p->op_SC_pattern = p->op_sc_pattern;
  p->op_sc_shade = [](fz_context*, pdf_processor* p, const char*, fz_shade*) { R(p).LeaveToDrawing(); };
  p->op_SC_shade = p->op_sc_shade;
  p->op_g = [](fz_context* ctx, pdf_processor* p, float g) {
    R(p).SetFillSpace(fz_device_gray(ctx));
    R(p).SetFillColor(&g);
  };
  p->op_rg = [](fz_context* ctx, pdf_processor* p, float r, float g, float b) {
    const float v[3] = {r, g, b};
    R(p).SetFillSpace(fz_device_rgb(ctx));
    R(p).SetFillColor(v);
  };
  p->op_k = [](fz_context* ctx, pdf_processor* p, float c, float m, float y, float k) {
    const float v[4] = {c, m, y, k};
    R(p).SetFillSpace(fz_device_cmyk(ctx));
    R(p).SetFillColor(v);
  };
  p->op_G = [](fz_context*, pdf_processor* p, float) { R(p).Painted(); };
  p->op_RG = [](fz_context*, pdf_processor* p, float, float, float) { R(p).Painted(); };
  p->op_K = [](fz_context*, pdf_processor* p, float, float, float, float) { R(p).Painted(); };

  // An inline image is read to its end by the interpreter only for a
  // processor that takes it.
  p->op_BI = [](fz_context*, pdf_processor*, fz_image*, const char*) {};
  p->op_Do_form = [](fz_context*, pdf_processor* p, const char*, pdf_obj* form, pdf_obj* pageResources) {
    R(p).RunForm(form, pageResources, p);
  };
}

}  // namespace

bool ReadContentText(fz_context* ctx, fz_page* page, RecordBuilder& records) {
  pdf_page* pdfPage = pdf_page_from_fz_page(ctx, page);
  if (!pdfPage || pdf_first_annot(ctx, pdfPage) || pdf_first_widget(ctx, pdfPage)) return false;
  fz_rect mediabox;
  fz_matrix pageCtm;
  pdf_page_transform(ctx, pdfPage, &mediabox, &pageCtm);
  ContentReader reader(ctx, records, fz_concat(pageCtm, fz_identity));
  pdf_processor* processor = nullptr;
  int failed = 0;
  fz_var(processor);
  fz_var(failed);
  fz_try(ctx) {
    auto* own = static_cast<Processor*>(pdf_new_processor(ctx, sizeof(Processor)));
    processor = &own->super;
    own->reader = &reader;
    reader.WatchHidden(processor);
    Install(processor);
    processor->usage = "View";
    pdf_process_contents(ctx, processor, pdfPage->doc, pdf_page_resources(ctx, pdfPage),
                         pdf_page_contents(ctx, pdfPage), reader.Cookie());
    pdf_close_processor(ctx, processor);
  }
  fz_always(ctx) { pdf_drop_processor(ctx, processor); }
  // Drawing the page meets the same error, and keeps what drawing read
  // before it.
  fz_catch(ctx) { failed = 1; }
  return !failed && !reader.LeftToDrawing();
}

}  // namespace zorv::pdftext
