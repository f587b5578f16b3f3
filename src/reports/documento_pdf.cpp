/*
 * Lays blocks out in points and paints them page by page into a PDF held in memory, then hands it
 * over as a pending file write. Markup becomes words, words become lines, and paragraphs, images,
 * drawings, groups and tables share one block interface that measures, draws and, where possible,
 * divides. DocumentoPdf::preparar walks a queue of blocks, opening pages as they fill and putting
 * the undrawn rest of a divided block back in front. The finished bytes get a new information
 * dictionary before they go to a QSaveFile, and the target file is replaced only when
 * GravacaoPdf::confirmar commits it.
 */
#include "reports/documento_pdf.h"

#include <QBuffer>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <deque>
#include <numeric>

#include "base/causas_erro.h"

namespace korva::pdf {

namespace {

constexpr double FOLGA = 0.01;  // points of rounding tolerated when a block "just" fits

// Metrics need a device of the PDF's resolution; when a layout runs without one (a caller
// measuring beforehand), a blank picture of the same resolution stands in.
QPaintDevice* dispositivo_referencia() {
  // One image per thread, so threads that measure at the same time share no paint device. Only its
  // resolution matters: 1200 / 0.0254 rounds to 47244 dots per metre, the same 1200 dpi that
  // preparar gives the writer, so widths measured here match those drawn there.
  thread_local QImage referencia = [] {
    QImage img(1, 1, QImage::Format_ARGB32);
    const int dpm = qRound(1200 / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    return img;
  }();
  return &referencia;
}

// Device units per point: at 1200 dpi this is 1200 / 72, about 16.67. Layout works in points and
// converts only at the edges, when measuring and when drawing text.
double escala(const QPaintDevice* d) { return d->logicalDpiY() / 72.0; }

bool eh_negrito(const QString& nome) { return nome.endsWith(QLatin1String("-Bold")); }

// Font metrics come back in units of the device, so the advance is divided by the scale to give
// points. The device must not be null.
double medir(QPaintDevice* d, const QFont& f, const QString& s) {
  return QFontMetricsF(f, d).horizontalAdvance(s) / escala(d);
}

// ---- paragraph ---------------------------------------------------------------------------

struct Peca {
  // A run of characters of one weight inside a word; "ab<b>cd</b>" is a single word made of two
  // such runs, so a change of weight alone allows no line break.
  QString texto;
  bool negrito = false;
};
struct Palavra {
  std::vector<Peca> pecas;
  bool quebra_antes = false;  // a forced line break before this word
};

QString desfazer_entidades(QString s) {
  s.replace(QLatin1String("&lt;"), QLatin1String("<"));
  s.replace(QLatin1String("&gt;"), QLatin1String(">"));
  s.replace(QLatin1String("&quot;"), QLatin1String("\""));
  s.replace(QLatin1String("&nbsp;"), QString(QChar(0xA0)));
  // The ampersand has to come last: "&amp;lt;" must end as the literal text "&lt;", and replacing
  // it first would turn it into "<".
  s.replace(QLatin1String("&amp;"), QLatin1String("&"));
  return s;
}

// Splits the text at the b and br tags and cuts each stretch into words at white space. The word
// being built lives across tags, so a bold tag in the middle of a word does not end it. Any other
// tag is left in the text as ordinary characters.
std::vector<Palavra> ler_marcacao(const QString& marcacao, bool negrito_base) {
  std::vector<Palavra> palavras;
  Palavra atual;
  bool quebra_pendente = false;
  // A pending break stays pending until a word with content is closed. Consecutive breaks
  // therefore collapse into one, as in "a<br><br>b", and a break after the last word has no
  // effect.
  auto fechar = [&] {
    if (!atual.pecas.empty()) {
      atual.quebra_antes = quebra_pendente;
      quebra_pendente = false;
      palavras.push_back(std::move(atual));
    }
    atual = {};
  };
  auto acrescentar = [&](const QString& trecho, bool negrito) {
    if (trecho.isEmpty()) return;
    // Neighbouring stretches of the same weight are joined, so they are measured and drawn as one
    // run.
    if (!atual.pecas.empty() && atual.pecas.back().negrito == negrito)
      atual.pecas.back().texto += trecho;
    else
      atual.pecas.push_back({trecho, negrito});
  };
  static const QRegularExpression marca(QStringLiteral("<(/?)(b|br)\\s*/?>"),
                                        QRegularExpression::CaseInsensitiveOption);
  bool negrito = negrito_base;
  qsizetype pos = 0;
  auto processar_texto = [&](const QString& bruto) {
    const QString s = desfazer_entidades(bruto);
    QString trecho;
    for (const QChar ch : s) {
      if (ch == QLatin1Char('\n')) {
        acrescentar(trecho, negrito);
        trecho.clear();
        fechar();
        quebra_pendente = true;
      } else if (ch.isSpace() && ch != QChar(0xA0)) {
        // A no-break space counts as a space for isSpace, so the condition exempts it by hand; it
        // stays inside the word and keeps both sides on one line.
        acrescentar(trecho, negrito);
        trecho.clear();
        fechar();
      } else {
        trecho += ch;
      }
    }
    acrescentar(trecho, negrito);
  };
  auto it = marca.globalMatch(marcacao);
  while (it.hasNext()) {
    const auto m = it.next();
    processar_texto(marcacao.mid(pos, m.capturedStart() - pos));
    pos = m.capturedEnd();
    const QString nome = m.captured(2).toLower();
    if (nome == QLatin1String("br")) {
      fechar();
      quebra_pendente = true;
    } else {
      // Bold does not nest: a closing tag returns straight to the base weight, however many
      // opening tags came before it.
      negrito = m.captured(1).isEmpty() ? true : negrito_base;
    }
  }
  processar_texto(marcacao.mid(pos));
  fechar();
  return palavras;
}

// Text wrapped to a width. Measuring, drawing and dividing all start from linhas(), which also
// fills pecas_cortadas_, quebras_ and espaco_; those three are meaningful only after it has run
// for the width in use.
class Paragrafo : public Bloco {
 public:
  Paragrafo(std::vector<Palavra> palavras, Estilo estilo)
      : palavras_(std::move(palavras)), estilo_(std::move(estilo)) {}

  double altura(Contexto& ctx, double largura) override {
    return static_cast<double>(linhas(ctx, largura).size()) * estilo_.entrelinha;
  }

  void desenhar(Contexto& ctx, double x, double y, double largura) override {
    const auto& ls = linhas(ctx, largura);
    QPainter& p = *ctx.pintor;
    const QFont normal = fonte(estilo_.fonte, estilo_.tamanho, false);
    const QFont negrito = fonte(estilo_.fonte, estilo_.tamanho, true);
    const double k = escala(p.device());
    // Distance from the top of a line to its baseline: 0.8 of the size plus half the extra
    // leading. Size 10 with leading 12 gives 8 + 1 = 9 points.
    const double base =
        estilo_.tamanho * 0.8 + std::max(0.0, estilo_.entrelinha - estilo_.tamanho) * 0.5;
    p.save();
    p.setPen(estilo_.cor);
    for (std::size_t i = 0; i < ls.size(); ++i) {
      const Linha& l = ls[i];
      double cx = x;
      if (estilo_.alinhamento == Alinhamento::centro) cx += (largura - l.largura) / 2;
      if (estilo_.alinhamento == Alinhamento::direita) cx += largura - l.largura;
      const double by = y + static_cast<double>(i) * estilo_.entrelinha + base;
      for (std::size_t w = l.inicio; w < l.fim; ++w) {
        if (w > l.inicio) cx += espaco_;
        for (const Peca& peca : pecas_cortadas_[w]) {
          const QFont& f = peca.negrito ? negrito : normal;
          p.save();
          p.translate(cx, by);
          // The painter is already scaled to points, while a font's point size is resolved through
          // the device's resolution. Undoing the scale around the baseline point keeps the text
          // from being enlarged a second time, about 16.67 times at 1200 dpi.
          p.scale(1 / k, 1 / k);
          p.setFont(f);
          p.drawText(QPointF(0, 0), peca.texto);
          p.restore();
          cx += medir(ctx.dispositivo, f, peca.texto);
        }
      }
    }
    p.restore();
  }

  std::optional<Divisao> dividir(Contexto& ctx, double largura, double disponivel) override {
    const auto& ls = linhas(ctx, largura);
    // Whole lines that fit in the space left: 30 points with a leading of 12 take 2. The paragraph
    // is not divided when not even one line fits, nor when all of them do.
    const auto cabem =
        static_cast<std::size_t>(std::floor((disponivel + FOLGA) / estilo_.entrelinha));
    if (cabem < 1 || cabem >= ls.size()) return std::nullopt;
    const std::size_t corte = ls[cabem].inicio;
    std::vector<Palavra> a(pecas_como_palavras(0, corte)),
        b(pecas_como_palavras(corte, ls.back().fim));
    // The first word of the rest opens a paragraph of its own, so a break before it has already
    // been spent.
    if (!b.empty()) b.front().quebra_antes = false;
    Estilo ea = estilo_, eb = estilo_;
    // The outer spacing belongs to the two ends of the original paragraph; at the cut itself
    // neither half adds any.
    ea.espaco_depois = 0;
    eb.espaco_antes = 0;
    return Divisao{std::make_shared<Paragrafo>(std::move(a), ea),
                   std::make_shared<Paragrafo>(std::move(b), eb)};
  }

  double espaco_antes() const override { return estilo_.espaco_antes; }
  double espaco_depois() const override { return estilo_.espaco_depois; }

 private:
  struct Linha {
    std::size_t inicio = 0, fim = 0;  // words [inicio, fim) of pecas_cortadas_
    double largura = 0;
  };

  // Rebuilds words from the cut pieces, not from palavras_, because the line indices refer to the
  // cut list. A long word that was cut therefore stays cut at the same places in both halves.
  std::vector<Palavra> pecas_como_palavras(std::size_t de, std::size_t ate) const {
    std::vector<Palavra> r;
    for (std::size_t i = de; i < ate; ++i) r.push_back({pecas_cortadas_[i], quebras_[i]});
    return r;
  }

  const std::vector<Linha>& linhas(Contexto& ctx, double largura) {
    // The lines are kept for one width at a time; another width wraps again from palavras_, which
    // is never modified. The returned reference points at linhas_ and changes with the next
    // rewrap.
    if (cache_valido_ && std::abs(largura_cache_ - largura) < 1e-9) return linhas_;
    QPaintDevice* d = ctx.dispositivo ? ctx.dispositivo : dispositivo_referencia();
    const QFont normal = fonte(estilo_.fonte, estilo_.tamanho, false);
    const QFont negrito = fonte(estilo_.fonte, estilo_.tamanho, true);
    espaco_ = medir(d, normal, QStringLiteral(" "));
    // Words wider than the line are cut between characters first.
    pecas_cortadas_.clear();
    quebras_.clear();
    std::vector<double> larguras;
    for (const Palavra& palavra : palavras_) {
      double w = 0;
      for (const Peca& peca : palavra.pecas)
        w += medir(d, peca.negrito ? negrito : normal, peca.texto);
      if (w <= largura + FOLGA) {
        pecas_cortadas_.push_back(palavra.pecas);
        quebras_.push_back(palavra.quebra_antes);
        larguras.push_back(w);
        continue;
      }
      std::vector<Peca> atual;
      double wa = 0;
      bool primeira = true;
      for (const Peca& peca : palavra.pecas) {
        const QFont& f = peca.negrito ? negrito : normal;
        for (const QChar ch : peca.texto) {
          const double wc = medir(d, f, QString(ch));
          // The test for a non-empty piece makes each piece take at least one character, even one
          // wider than the line, so no empty piece is stored.
          if (wa + wc > largura + FOLGA && !atual.empty()) {
            pecas_cortadas_.push_back(atual);
            // Only the first piece inherits the word's own break. The following ones force a new
            // line, which also keeps a space from being put between two pieces of the same word.
            quebras_.push_back(primeira ? palavra.quebra_antes : true);
            larguras.push_back(wa);
            primeira = false;
            atual.clear();
            wa = 0;
          }
          if (!atual.empty() && atual.back().negrito == peca.negrito)
            atual.back().texto += ch;
          else
            atual.push_back({QString(ch), peca.negrito});
          wa += wc;
        }
      }
      if (!atual.empty()) {
        pecas_cortadas_.push_back(atual);
        quebras_.push_back(primeira ? palavra.quebra_antes : true);
        larguras.push_back(wa);
      }
    }
    linhas_.clear();
    Linha l;
    for (std::size_t i = 0; i < pecas_cortadas_.size(); ++i) {
      // The first word of a line is taken without testing its width or its break, so a break at
      // the very start of the paragraph leaves no blank line.
      const bool vazia = l.fim == l.inicio;
      // Greedy filling: with a width of 100 and a space of 3, words of 60 and 30 make 93; one of
      // 20 would make 116 and opens the next line.
      const double nova = vazia ? larguras[i] : l.largura + espaco_ + larguras[i];
      if (!vazia && (quebras_[i] || nova > largura + FOLGA)) {
        linhas_.push_back(l);
        l = Linha{i, i + 1, larguras[i]};
        continue;
      }
      l.fim = i + 1;
      l.largura = nova;
    }
    if (l.fim > l.inicio) linhas_.push_back(l);
    if (linhas_.empty()) linhas_.push_back(Linha{});  // an empty paragraph still takes a line
    if (estilo_.max_linhas > 0 && linhas_.size() > static_cast<std::size_t>(estilo_.max_linhas))
      elidir(d, largura, normal, negrito);
    largura_cache_ = largura;
    cache_valido_ = true;
    return linhas_;
  }

  // Keeps the first `max_linhas` lines, the last one ending in "…" within the width.
  void elidir(QPaintDevice* d, double largura, const QFont& normal, const QFont& negrito) {
    static const QString RETICENCIAS(QChar(0x2026));
    linhas_.resize(static_cast<std::size_t>(estilo_.max_linhas));
    Linha& ultima = linhas_.back();
    // Words beyond the last kept line are dropped, so the end of the list is the end of that line.
    // The popping below depends on this, as does dividir, which takes the last line's end as the
    // end of the text.
    pecas_cortadas_.resize(ultima.fim);
    quebras_.resize(ultima.fim);
    auto largura_linha = [&] {
      double w = 0;
      for (std::size_t i = ultima.inicio; i < ultima.fim; ++i) {
        if (i > ultima.inicio) w += espaco_;
        for (const Peca& peca : pecas_cortadas_[i])
          w += medir(d, peca.negrito ? negrito : normal, peca.texto);
      }
      return w;
    };
    // Each turn measures the line again and either places the mark or removes one character.
    // Emptied runs and words are popped, so the mark ends up attached to whatever character is
    // left last; earlier lines are not touched because the loop stops at the line's first word.
    while (ultima.fim > ultima.inicio) {
      std::vector<Peca>& palavra = pecas_cortadas_[ultima.fim - 1];
      const QFont& f = palavra.back().negrito ? negrito : normal;
      const double w = largura_linha();
      if (w + medir(d, f, RETICENCIAS) <= largura + FOLGA) {
        palavra.back().texto += RETICENCIAS;
        ultima.largura = w + medir(d, f, RETICENCIAS);
        return;
      }
      // One character off the end at a time, a surrogate pair as one.
      QString& t = palavra.back().texto;
      t.chop(t.size() >= 2 && t.back().isLowSurrogate() && t[t.size() - 2].isHighSurrogate() ? 2
                                                                                             : 1);
      if (t.isEmpty()) palavra.pop_back();
      if (palavra.empty()) {
        pecas_cortadas_.pop_back();
        quebras_.pop_back();
        --ultima.fim;
      }
    }
    // Not even one character fits beside it: the mark alone.
    pecas_cortadas_.push_back({Peca{RETICENCIAS, false}});
    quebras_.push_back(false);
    // The line had become empty, with its start equal to the size of the list, so the mark just
    // added is its only word.
    ultima.fim = pecas_cortadas_.size();
    ultima.largura = medir(d, normal, RETICENCIAS);
  }

  std::vector<Palavra> palavras_;
  Estilo estilo_;
  // Result of the last wrap. largura_cache_ is the width it was made for, and the line indices
  // count entries of pecas_cortadas_ and quebras_, which must stay the same length.
  bool cache_valido_ = false;
  double largura_cache_ = 0;
  double espaco_ = 0;
  std::vector<std::vector<Peca>> pecas_cortadas_;
  std::vector<bool> quebras_;
  std::vector<Linha> linhas_;
};

// ---- simple blocks -----------------------------------------------------------------------

class Espaco : public Bloco {
 public:
  explicit Espaco(double h) : h_(h) {}
  double altura(Contexto&, double) override { return h_; }
  double largura(Contexto&, double) override { return 0; }
  void desenhar(Contexto&, double, double, double) override {}
  // Lets the page loop drop the gap when it would open a page, so the content there starts at the
  // top margin.
  bool descartavel_no_topo() const override { return true; }

 private:
  double h_;
};

class Imagem : public Bloco {
 public:
  // The picture is stretched to exactly w by h points; its proportions are kept only if the
  // caller's numbers keep them.
  Imagem(QImage img, double w, double h) : img_(std::move(img)), w_(w), h_(h) {}
  double altura(Contexto&, double) override { return h_; }
  double largura(Contexto&, double) override { return w_; }
  void desenhar(Contexto& ctx, double x, double y, double) override {
    QPainter& p = *ctx.pintor;
    p.save();
    // Logos and signatures are line art: JPEG would smear them.
    p.setRenderHint(QPainter::LosslessImageRendering, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QRectF(x, y, w_, h_), img_);
    p.restore();
  }

 private:
  QImage img_;
  double w_, h_;
};

class Desenho : public Bloco {
 public:
  Desenho(double w, double h, std::function<void(QPainter&)> f) : w_(w), h_(h), f_(std::move(f)) {}
  double altura(Contexto&, double) override { return h_; }
  double largura(Contexto&, double) override { return w_; }
  void desenhar(Contexto& ctx, double x, double y, double) override {
    QPainter& p = *ctx.pintor;
    p.save();
    // The callback draws with the origin at the block's top left corner, in points, and whatever
    // it changes in the painter is undone afterwards. An empty function just reserves the space.
    p.translate(x, y);
    if (f_) f_(p);
    p.restore();
  }

 private:
  double w_, h_;
  std::function<void(QPainter&)> f_;
};

// Children stacked; spaces between them as their own before/after say.
double altura_pilha(Contexto& ctx, const Blocos& blocos, double largura) {
  // The first block's space before and the last one's space after are left out, since whoever
  // places the stack accounts for them. Two blocks of heights 10 and 20, each with 2 before and 3
  // after, give 10 + 3 + 2 + 20 = 35.
  double h = 0;
  for (std::size_t i = 0; i < blocos.size(); ++i) {
    if (i > 0) h += blocos[i]->espaco_antes();
    h += blocos[i]->altura(ctx, largura);
    if (i + 1 < blocos.size()) h += blocos[i]->espaco_depois();
  }
  return h;
}

// Several blocks treated as one. Among a document's top-level blocks the page loop unpacks it and
// places the children one by one, so drawing it as a unit serves groups placed inside table cells.
// Its outer spacing is that of its first and last child, which altura leaves out.
class Grupo : public Bloco {
 public:
  Grupo(Blocos blocos, bool manter) : blocos_(std::move(blocos)), manter_(manter) {}
  double altura(Contexto& ctx, double largura) override {
    return altura_pilha(ctx, blocos_, largura);
  }
  double largura(Contexto& ctx, double disponivel) override {
    double w = 0;
    for (auto& b : blocos_) w = std::max(w, b->largura(ctx, disponivel));
    return w;
  }
  void desenhar(Contexto& ctx, double x, double y, double largura) override {
    for (std::size_t i = 0; i < blocos_.size(); ++i) {
      if (i > 0) y += blocos_[i]->espaco_antes();
      blocos_[i]->desenhar(ctx, x, y, largura);
      y += blocos_[i]->altura(ctx, largura) + blocos_[i]->espaco_depois();
    }
  }
  double espaco_antes() const override {
    return blocos_.empty() ? 0 : blocos_.front()->espaco_antes();
  }
  double espaco_depois() const override {
    return blocos_.empty() ? 0 : blocos_.back()->espaco_depois();
  }

  const Blocos& blocos() const { return blocos_; }
  bool manter_junto() const { return manter_; }

 private:
  Blocos blocos_;
  bool manter_;
};

// ---- table -------------------------------------------------------------------------------

class TabelaBloco : public Bloco {
 public:
  TabelaBloco(Tabela t, int deslocamento_alternancia = 0)
      : t_(std::move(t)), deslocamento_(deslocamento_alternancia) {
    // Column widths arrive in millimetres and are converted once; the sum is the width of the
    // table, whatever width is offered to it.
    for (double w : t_.larguras_mm) larguras_.push_back(mm(w));
    total_ = std::accumulate(larguras_.begin(), larguras_.end(), 0.0);
    // Bounding the header count by the number of rows lets the loops over header rows index the
    // table without further checks.
    t_.linhas_cabecalho =
        std::clamp<int>(t_.linhas_cabecalho, 0, static_cast<int>(t_.linhas.size()));
  }

  double largura(Contexto&, double) override { return total_; }

  double altura(Contexto& ctx, double) override {
    double h = 0;
    for (std::size_t r = 0; r < t_.linhas.size(); ++r) h += altura_linha(ctx, r);
    return h;
  }

  void desenhar(Contexto& ctx, double x, double y, double largura) override {
    if (t_.linhas.empty()) return;
    QPainter& p = *ctx.pintor;
    const double x0 = x + deslocamento_x(largura);
    std::vector<double> alturas;
    for (std::size_t r = 0; r < t_.linhas.size(); ++r) alturas.push_back(altura_linha(ctx, r));
    const double altura_total = std::accumulate(alturas.begin(), alturas.end(), 0.0);

    // Backgrounds, contents, then the lines over them.
    double cy = y;
    // In each row the backgrounds of all cells go first and the contents follow in a second walk,
    // so a neighbour's background cannot cover text of the same row.
    for (std::size_t r = 0; r < t_.linhas.size(); ++r) {
      const auto fundo_linha = fundo_alternado(r);
      double cx = x0;
      std::size_t col = 0;
      for (const Celula& c : t_.linhas[r]) {
        const double w = largura_celula(col, c.colunas);
        // A cell's own background wins over the row's alternating colour.
        const auto fundo = c.fundo ? c.fundo : fundo_linha;
        if (fundo) p.fillRect(QRectF(cx, cy, w, alturas[r]), *fundo);
        cx += w;
        col += static_cast<std::size_t>(std::max(1, c.colunas));
      }
      cx = x0;
      col = 0;
      for (const Celula& c : t_.linhas[r]) {
        const double w = largura_celula(col, c.colunas);
        const double interna = std::max(0.0, w - t_.margem_esquerda - t_.margem_direita);
        const double hc = altura_pilha(ctx, c.conteudo, interna);
        double by = cy + t_.margem_topo;
        // Only the room left between the margins is shared out: a row of 30 with margins of 3 and
        // 3 and content of 12 leaves 12, so the content moves down 6. Without spare room it stays
        // at the top margin.
        if (t_.centrar_vertical)
          by += std::max(0.0, (alturas[r] - t_.margem_topo - t_.margem_base - hc) / 2);
        for (std::size_t i = 0; i < c.conteudo.size(); ++i) {
          const BlocoPtr& b = c.conteudo[i];
          if (i > 0) by += b->espaco_antes();
          // Blocks narrower than the cell are shifted by the cell's alignment: 40 wide in an inner
          // width of 100 starts 30 further right when centred.
          const double bw = std::min(interna, b->largura(ctx, interna));
          double bx = cx + t_.margem_esquerda;
          if (c.alinhamento == Alinhamento::centro) bx += (interna - bw) / 2;
          if (c.alinhamento == Alinhamento::direita) bx += interna - bw;
          // Paragraphs take the whole inner width and align their own lines.
          b->desenhar(ctx, bx, by, bw);
          by += b->altura(ctx, interna) + b->espaco_depois();
        }
        cx += w;
        col += static_cast<std::size_t>(std::max(1, c.colunas));
      }
      cy += alturas[r];
    }

    p.save();
    p.setBrush(Qt::NoBrush);
    if (t_.grade_pt > 0) {
      QPen caneta(t_.cor_grade, t_.grade_pt);
      // Square caps reach half a line width past the ends, which closes the corners where separate
      // segments meet.
      caneta.setCapStyle(Qt::SquareCap);
      p.setPen(caneta);
      double ly = y;
      for (std::size_t r = 0; r <= t_.linhas.size(); ++r) {
        p.drawLine(QLineF(x0, ly, x0 + total_, ly));
        // There is one more horizontal line than there are rows; the last only closes the bottom
        // and has no row to read cells from.
        if (r == t_.linhas.size()) break;
        double lx = x0;
        std::size_t col = 0;
        p.drawLine(QLineF(x0, ly, x0, ly + alturas[r]));
        for (const Celula& c : t_.linhas[r]) {
          lx += largura_celula(col, c.colunas);
          col += static_cast<std::size_t>(std::max(1, c.colunas));
          // Vertical lines are drawn at the right edge of each cell instead of each column, so a
          // cell spanning several columns has no line through it.
          p.drawLine(QLineF(lx, ly, lx, ly + alturas[r]));
        }
        ly += alturas[r];
      }
    } else if (t_.borda_pt > 0) {
      p.setPen(QPen(t_.cor_borda, t_.borda_pt));
      p.drawRect(QRectF(x0, y, total_, altura_total));
    }
    // Independent of the grid and the border: it can be drawn along with either of them, or alone.
    if (t_.linha_abaixo_pt > 0) {
      p.setPen(QPen(t_.cor_linha_abaixo, t_.linha_abaixo_pt, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(QLineF(x0, y + altura_total, x0 + total_, y + altura_total));
    }
    p.restore();
  }

  // Divides between rows, never inside one. It refuses when no body row fits after the header,
  // which would leave a header alone at the foot of the page, and when everything fits.
  std::optional<Divisao> dividir(Contexto& ctx, double, double disponivel) override {
    const auto n = t_.linhas.size();
    const auto cab = static_cast<std::size_t>(t_.linhas_cabecalho);
    double h = 0;
    for (std::size_t r = 0; r < cab; ++r) h += altura_linha(ctx, r);
    std::size_t fim = cab;
    while (fim < n && h + altura_linha(ctx, fim) <= disponivel + FOLGA)
      h += altura_linha(ctx, fim++);
    if (fim == cab || fim >= n) return std::nullopt;

    Tabela a = t_, b = t_;
    a.linhas.assign(t_.linhas.begin(), t_.linhas.begin() + static_cast<std::ptrdiff_t>(fim));
    // The closing line belongs under the real end of the table, so the part that stays behind goes
    // without it.
    a.linha_abaixo_pt = 0;
    // The rest begins with a copy of the header rows, so each page repeats them.
    b.linhas.assign(t_.linhas.begin(), t_.linhas.begin() + static_cast<std::ptrdiff_t>(cab));
    b.linhas.insert(b.linhas.end(), t_.linhas.begin() + static_cast<std::ptrdiff_t>(fim),
                    t_.linhas.end());
    // Carries the colour sequence over the cut. With 3 body rows consumed and 2 colours, the first
    // row of the rest takes index (0 + 3) % 2 = 1, the colour it would have had in the undivided
    // table.
    const int consumidas = static_cast<int>(fim - cab);
    return Divisao{std::make_shared<TabelaBloco>(std::move(a), deslocamento_),
                   std::make_shared<TabelaBloco>(std::move(b), deslocamento_ + consumidas)};
  }

 private:
  double largura_celula(std::size_t col, int colunas) const {
    double w = 0;
    // A span reaching past the last column is cut there, and one below 1 counts as 1, matching how
    // the callers advance `col`.
    for (std::size_t i = col;
         i < col + static_cast<std::size_t>(std::max(1, colunas)) && i < larguras_.size(); ++i)
      w += larguras_[i];
    return w;
  }

  double deslocamento_x(double largura) const {
    switch (t_.alinhamento) {
      case Alinhamento::centro:
        return (largura - total_) / 2;
      case Alinhamento::direita:
        return largura - total_;
      default:
        return 0;
    }
  }

  std::optional<QColor> fundo_alternado(std::size_t r) const {
    const auto cab = static_cast<std::size_t>(t_.linhas_cabecalho);
    if (r < cab || t_.fundos_alternados.empty()) return std::nullopt;
    const std::size_t i =
        (r - cab + static_cast<std::size_t>(deslocamento_)) % t_.fundos_alternados.size();
    return t_.fundos_alternados[i];
  }

  double altura_linha(Contexto& ctx, std::size_t r) {
    // Heights are measured once per row, with -1 marking those not measured yet. This holds
    // because the table does not change after construction; code that altered cells or widths
    // later would have to clear alturas_.
    if (alturas_.size() != t_.linhas.size()) alturas_.assign(t_.linhas.size(), -1);
    if (alturas_[r] >= 0) return alturas_[r];
    double h = 0;
    std::size_t col = 0;
    for (const Celula& c : t_.linhas[r]) {
      const double w = largura_celula(col, c.colunas);
      // The inner width must be worked out exactly as in desenhar, or the text would wrap
      // differently there and no longer match the row's height.
      const double interna = std::max(0.0, w - t_.margem_esquerda - t_.margem_direita);
      h = std::max(h, altura_pilha(ctx, c.conteudo, interna));
      col += static_cast<std::size_t>(std::max(1, c.colunas));
    }
    alturas_[r] = h + t_.margem_topo + t_.margem_base;
    return alturas_[r];
  }

  Tabela t_;
  int deslocamento_ = 0;
  std::vector<double> larguras_;
  double total_ = 0;
  std::vector<double> alturas_;
};

// ---- document information -----------------------------------------------------------------

QByteArray texto_pdf(const QString& s) {
  // UTF-16BE with its mark, as a hexadecimal string: any character, nothing to escape.
  QByteArray r = "<FEFF";
  // The extra bit forces five hexadecimal digits, and dropping the first leaves four with their
  // leading zeros: "A" is 0x41, becomes 10041 and is written 0041. Characters outside the basic
  // plane go out as their two surrogate units.
  for (const QChar ch : s) r += QByteArray::number(ch.unicode() | 0x10000, 16).mid(1).toUpper();
  return r + ">";
}

// Qt writes the title and creator but has no author; the information dictionary is replaced by
// an incremental update appended to the file (a new dictionary, a one-entry cross-reference and
// a trailer pointing back to the original one), which leaves every byte before it in place.
QByteArray com_informacoes(QByteArray pdf, const QString& titulo, const QString& autor) {
  // The search runs from the end because the last trailer is the one in force. When the trailer,
  // its /Size or its /Root is not found, the document is returned unchanged.
  const qsizetype trailer = pdf.lastIndexOf("trailer");
  const qsizetype startxref = pdf.lastIndexOf("startxref");
  if (trailer < 0 || startxref < trailer) return pdf;
  const QByteArray dic = pdf.mid(trailer, startxref - trailer);
  static const QRegularExpression re_size(QStringLiteral("/Size\\s+(\\d+)"));
  static const QRegularExpression re_root(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
  static const QRegularExpression re_info(QStringLiteral("/Info\\s+(\\d+)\\s+(\\d+)\\s+R"));
  const QString sdic = QString::fromLatin1(dic);
  const auto m_size = re_size.match(sdic);
  const auto m_root = re_root.match(sdic);
  if (!m_size.hasMatch() || !m_root.hasMatch()) return pdf;
  // Skips the 9 letters of "startxref"; the number after it is the offset of the existing
  // cross-reference, which the new trailer names in /Prev.
  const QByteArray resto = pdf.mid(startxref + 9).trimmed();
  const qsizetype fim_num = resto.indexOf('\n');
  const QByteArray xref_antigo = (fim_num < 0 ? resto : resto.left(fim_num)).trimmed();

  // /Size is one more than the highest object number, so it is itself the first free number. With
  // /Size 20 the new dictionary becomes object 20 and the new trailer says 21.
  const long long objeto = m_size.captured(1).toLongLong();
  QByteArray criacao;
  const auto m_info = re_info.match(sdic);
  // The new dictionary replaces the old one as a whole, so the creation date has to be copied
  // across or it would be lost; if it cannot be found, the entry is left out.
  if (m_info.hasMatch()) {
    const QByteArray cab =
        m_info.captured(1).toLatin1() + " " + m_info.captured(2).toLatin1() + " obj";
    const qsizetype ini = pdf.indexOf(cab);
    const qsizetype fim = ini < 0 ? -1 : pdf.indexOf("endobj", ini);
    if (fim > ini) {
      static const QRegularExpression re_data(QStringLiteral("/CreationDate\\s*(\\([^)]*\\))"));
      const auto m = re_data.match(QString::fromLatin1(pdf.mid(ini, fim - ini)));
      if (m.hasMatch()) criacao = m.captured(1).toLatin1();
    }
  }
  if (!pdf.endsWith('\n')) pdf += '\n';
  // The byte offset of the new object, which the cross-reference entry must give exactly. It is
  // taken after the optional newline and before anything of the object is appended.
  const qsizetype pos = pdf.size();
  pdf += QByteArray::number(objeto) + " 0 obj\n<<\n/Title " + texto_pdf(titulo) + "\n/Author " +
         texto_pdf(autor) + "\n/Creator " + texto_pdf(QStringLiteral("KDX Korva")) +
         "\n/Producer " + texto_pdf(QStringLiteral("KDX Korva")) + "\n";
  if (!criacao.isEmpty()) pdf += "/CreationDate " + criacao + "\n";
  pdf += ">>\nendobj\n";
  const qsizetype pos_xref = pdf.size();
  // A cross-reference entry has a fixed length of 20 bytes, including the space before the
  // newline. Offset 4821 is written as 0000004821, followed by the generation and "n".
  pdf += "xref\n" + QByteArray::number(objeto) + " 1\n" +
         QByteArray::number(pos).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<<\n/Size " + QByteArray::number(objeto + 1) + "\n/Root " +
         m_root.captured(1).toLatin1() + "\n/Info " + QByteArray::number(objeto) + " 0 R\n/Prev " +
         xref_antigo + "\n>>\nstartxref\n" + QByteArray::number(pos_xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace

QFont fonte(const QString& nome, double tamanho_pt, bool negrito) {
  QFont f(QStringLiteral("Helvetica"));
  f.setPointSizeF(tamanho_pt);
  // The family is always Helvetica; `nome` only matters through its "-Bold" ending, which gives
  // bold even when `negrito` is false.
  f.setBold(negrito || eh_negrito(nome));
  f.setHintingPreference(QFont::PreferNoHinting);
  // Without kerning a character's advance does not depend on its neighbour, which suits the
  // wrapping code, where long words are measured one character at a time and summed.
  f.setKerning(false);
  return f;
}

void desenhar_texto(QPainter& p, const QString& texto, const QString& nome_fonte, double tamanho_pt,
                    const QColor& cor, QPointF ancora, Alinhamento alinhamento, double rotacao) {
  QPaintDevice* d = p.device() ? p.device() : dispositivo_referencia();
  const QFont f = fonte(nome_fonte, tamanho_pt);
  const double k = escala(d);
  double dx = 0;
  if (alinhamento != Alinhamento::esquerda) {
    const double w = medir(d, f, texto);
    dx = alinhamento == Alinhamento::centro ? -w / 2 : -w;
  }
  p.save();
  // The anchor is a point on the baseline, in the painter's units, which are taken to be points.
  // Rotation comes before the alignment shift, so the text turns around the anchor and is shifted
  // along its own, rotated baseline.
  p.translate(ancora);
  if (rotacao != 0) p.rotate(rotacao);
  p.scale(1 / k, 1 / k);
  p.setFont(f);
  p.setPen(cor);
  // After the inverse scale the coordinates are device units, so the shift is multiplied back:
  // centring a text 50 points wide gives -25 points, about -417 units at 1200 dpi.
  p.drawText(QPointF(dx * k, 0), texto);
  p.restore();
}

double largura_texto(const QString& texto, const QString& nome_fonte, double tamanho_pt) {
  return medir(dispositivo_referencia(), fonte(nome_fonte, tamanho_pt), texto);
}

QString escapar(const QString& texto) {
  QString r = texto;
  // The ampersand goes first, otherwise the ones introduced by the next two replacements would be
  // escaped again. Newlines are left alone and still break the line in paragrafo.
  r.replace(QLatin1Char('&'), QLatin1String("&amp;"));
  r.replace(QLatin1Char('<'), QLatin1String("&lt;"));
  r.replace(QLatin1Char('>'), QLatin1String("&gt;"));
  return r;
}

BlocoPtr paragrafo(const QString& marcacao, const Estilo& estilo) {
  return std::make_shared<Paragrafo>(ler_marcacao(marcacao, false), estilo);
}

BlocoPtr espaco(double altura_pt) { return std::make_shared<Espaco>(altura_pt); }

BlocoPtr imagem(const QImage& img, double largura_pt, double altura_pt) {
  return std::make_shared<Imagem>(img, largura_pt, altura_pt);
}

BlocoPtr desenho(double largura_pt, double altura_pt, std::function<void(QPainter&)> desenhar) {
  return std::make_shared<Desenho>(largura_pt, altura_pt, std::move(desenhar));
}

BlocoPtr grupo(Blocos blocos, bool manter_junto) {
  return std::make_shared<Grupo>(std::move(blocos), manter_junto);
}

// The cell's own alignment is left at its default, since the paragraph aligns its lines by its
// style.
Celula celula(const QString& marcacao, const Estilo& estilo, std::optional<QColor> fundo) {
  Celula c;
  c.conteudo.push_back(paragrafo(marcacao, estilo));
  c.fundo = fundo;
  return c;
}

Celula celula(Blocos blocos, Alinhamento alinhamento, std::optional<QColor> fundo) {
  Celula c;
  c.conteudo = std::move(blocos);
  c.alinhamento = alinhamento;
  c.fundo = fundo;
  return c;
}

BlocoPtr tabela(Tabela definicao) { return std::make_shared<TabelaBloco>(std::move(definicao)); }

DocumentoPdf::DocumentoPdf(Pagina pagina) : pagina_(pagina) {}

double DocumentoPdf::largura_util() const {
  return mm(pagina_.largura_mm - pagina_.margem_esquerda_mm - pagina_.margem_direita_mm);
}

// Takes ownership of a file already written in full but not committed. Dropping the object without
// confirmar leaves whatever was at the destination as it was.
GravacaoPdf::GravacaoPdf(std::unique_ptr<QSaveFile> arquivo, QString caminho, int paginas)
    : arquivo_(std::move(arquivo)), caminho_(std::move(caminho)), paginas_(paginas) {}
GravacaoPdf::GravacaoPdf(GravacaoPdf&&) noexcept = default;
GravacaoPdf& GravacaoPdf::operator=(GravacaoPdf&&) noexcept = default;
GravacaoPdf::~GravacaoPdf() = default;  // an uncommitted QSaveFile removes what it wrote

namespace {
ErroPdf erro_gravacao(const QString& caminho, const QSaveFile& arquivo) {
  registrar_detalhe(QStringLiteral("gravação de %1").arg(caminho), arquivo.errorString());
  return ErroPdf(QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": %2")
                     .arg(caminho, causa_arquivo(arquivo, true))
                     .toStdString());
}
}  // namespace

// Does nothing once committed or moved from, because arquivo_ is then null. The error is built
// while the file object still exists, since the message reads its state.
void GravacaoPdf::confirmar() {
  if (!arquivo_) return;
  if (!arquivo_->commit()) throw erro_gravacao(caminho_, *arquivo_);
  arquivo_.reset();
}

// Writes and commits in one go; callers that must do something between the two use preparar and
// confirm later.
int DocumentoPdf::gerar(const QString& caminho) {
  GravacaoPdf gravacao = preparar(caminho);
  gravacao.confirmar();
  return gravacao.paginas();
}

GravacaoPdf DocumentoPdf::preparar(const QString& caminho) {
  // The document is built in memory because com_informacoes needs the complete bytes, final
  // trailer included, before anything reaches the disk. The inner scope ends painter and writer
  // before the buffer is read.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  int paginas = 1;
  {
    QPdfWriter escritor(&buffer);
    escritor.setResolution(1200);
    escritor.setCreator(QStringLiteral("KDX Korva"));
    escritor.setTitle(titulo_);
    const QSizeF tamanho(pagina_.largura_mm, pagina_.altura_mm);
    // The fuzzy match only proposes a standard size, accepted when its dimensions equal the
    // requested ones. 210 by 297 mm becomes A4, while a size merely close to it stays custom
    // instead of being rounded to the standard.
    const QPageSize::PageSizeId id =
        QPageSize::id(tamanho, QPageSize::Millimeter, QPageSize::FuzzyMatch);
    QPageSize pagina_qt =
        id != QPageSize::Custom && QPageSize(id).size(QPageSize::Millimeter) == tamanho
            ? QPageSize(id)
            : QPageSize(tamanho, QPageSize::Millimeter);
    // The layout has no margins of its own, so coordinates start at the corner of the sheet; the
    // page's margins are applied below through x, topo and base.
    escritor.setPageLayout(QPageLayout(pagina_qt, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));

    QPainter pintor;
    if (!pintor.begin(&escritor)) throw ErroPdf("Não foi possível iniciar o documento PDF.");
    const double k = escala(&escritor);
    // From here on one painter unit is one point, which blocks and the page callback rely on.
    pintor.scale(k, k);
    pintor.setRenderHint(QPainter::Antialiasing, true);
    pintor.setRenderHint(QPainter::LosslessImageRendering, true);
    Contexto ctx{&escritor, &pintor};

    InfoPagina info;
    info.largura = mm(pagina_.largura_mm);
    info.altura = mm(pagina_.altura_mm);
    const double x = mm(pagina_.margem_esquerda_mm);
    const double topo = mm(pagina_.margem_topo_mm);
    const double base = info.altura - mm(pagina_.margem_base_mm);
    const double largura = largura_util();
    double y = topo;
    bool no_topo = true;

    // Runs when a page is complete, so the callback paints over the blocks, with `info` still
    // holding that page's number. It has to come before newPage, after which the painter draws on
    // the next sheet.
    auto fechar_pagina = [&] {
      if (desenhador_) {
        pintor.save();
        desenhador_(pintor, info);
        pintor.restore();
      }
    };
    auto nova_pagina = [&] {
      fechar_pagina();
      escritor.newPage();
      ++info.numero;
      y = topo;
      no_topo = true;
    };

    // Blocks wait in a queue because one of them may give several: a group puts its children in
    // front, and a divided block puts its rest there.
    std::deque<BlocoPtr> fila(blocos_.begin(), blocos_.end());
    while (!fila.empty()) {
      BlocoPtr b = fila.front();
      fila.pop_front();
      if (auto* g = dynamic_cast<Grupo*>(b.get())) {
        if (g->manter_junto() && !no_topo) {
          const double h = g->espaco_antes() + g->altura(ctx, largura);
          // A group kept together moves to a new page only if it does not fit here and would fit
          // on an empty one. A longer group gains nothing from the move and simply flows on from
          // where it is.
          if (y + h > base + FOLGA && g->altura(ctx, largura) <= base - topo + FOLGA) nova_pagina();
        }
        fila.insert(fila.begin(), g->blocos().begin(), g->blocos().end());
        continue;
      }
      // no_topo also cancels the space before a block, so the first content of a page starts
      // exactly at the margin.
      if (no_topo && b->descartavel_no_topo()) continue;
      const double antes = no_topo ? 0 : b->espaco_antes();
      const double h = b->altura(ctx, largura);
      const double bx = x;
      if (y + antes + h <= base + FOLGA) {
        b->desenhar(ctx, bx, y + antes, largura);
        y += antes + h + b->espaco_depois();
        no_topo = false;
        continue;
      }
      // A spacer that does not fit becomes the page break itself and is not carried over.
      if (b->descartavel_no_topo()) {
        nova_pagina();
        continue;
      }
      if (auto d = b->dividir(ctx, largura, base - y - antes)) {
        d->cabe->desenhar(ctx, bx, y + antes, largura);
        nova_pagina();
        // The rest is handled like any other block on the new page and may be divided again, so a
        // table or paragraph can run over many pages.
        fila.push_front(d->resto);
        continue;
      }
      // The block is tried once more on an empty page. There no_topo is true, so a second failure
      // falls through to the clipped drawing below instead of opening pages forever.
      if (!no_topo) {
        nova_pagina();
        fila.push_front(b);
        continue;
      }
      // Taller than a page and indivisible: cut at the margins, so it never covers the footer.
      pintor.save();
      pintor.setClipRect(QRectF(0, topo, info.largura, base - topo));
      b->desenhar(ctx, bx, y, largura);
      pintor.restore();
      // This leaves y below the bottom margin, so the next block cannot be placed on this page.
      y += h + b->espaco_depois();
      no_topo = false;
    }
    fechar_pagina();
    paginas = info.numero;
    pintor.end();
  }

  const QByteArray bytes = com_informacoes(buffer.data(), titulo_, autor_);
  auto arquivo = std::make_unique<QSaveFile>(caminho);
  // Flushing here brings out write failures, such as a full disk, while preparing instead of
  // leaving them for the commit.
  if (!arquivo->open(QIODevice::WriteOnly) || arquivo->write(bytes) != bytes.size() ||
      !arquivo->flush())
    throw erro_gravacao(caminho, *arquivo);
  return GravacaoPdf(std::move(arquivo), caminho, paginas);
}

}  // namespace korva::pdf
