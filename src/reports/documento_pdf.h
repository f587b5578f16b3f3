#pragma once
// A small page-layout layer for the PDF documents (reports, labels): blocks laid from top to
// bottom inside the page margins, breaking pages between blocks, between table rows and between
// paragraph lines, with a callback drawn on every page (footer). Lengths are in points (1/72 in)
// unless a name says mm; the painter handed to drawing callbacks works in points too, origin at
// the top left of what it draws, y growing downwards.
//
// Fonts are named as the standard PDF fonts ("Helvetica", "Helvetica-Bold"); the system's font
// configuration supplies the metric-compatible face, embedded as a subset.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QPainter;
class QSaveFile;
class QPaintDevice;
class QFont;

namespace korva::pdf {

inline constexpr double PONTOS_POR_MM = 72.0 / 25.4;
constexpr double mm(double valor) { return valor * PONTOS_POR_MM; }

// Writing the file failed; what() carries the operator's message in Portuguese.
class ErroPdf : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  QString mensagem() const { return QString::fromUtf8(what()); }
};

enum class Alinhamento { esquerda, centro, direita };

struct Estilo {
  QString fonte = QStringLiteral("Helvetica");  // "Helvetica" or "Helvetica-Bold"
  double tamanho = 8.2;                         // pt
  double entrelinha = 10.2;                     // pt between baselines
  QColor cor = QColor(0, 0, 0);
  Alinhamento alinhamento = Alinhamento::esquerda;
  double espaco_antes = 0;
  double espaco_depois = 0;
  // Lines at most (0: as many as the text needs); the last one shown ends in "…". For texts in
  // boxes that cannot break across pages (table cells), so no typed text makes one taller than a
  // page.
  int max_linhas = 0;
};

// The face of a standard font name at a size, for the device the layout measures against.
QFont fonte(const QString& nome, double tamanho_pt, bool negrito = false);

// Text drawn by a callback whose painter works in points: the anchor is on the baseline, at the
// left, centre or right end of the text as `alinhamento` says; `rotacao` in degrees, clockwise.
void desenhar_texto(QPainter& pintor, const QString& texto, const QString& nome_fonte,
                    double tamanho_pt, const QColor& cor, QPointF ancora,
                    Alinhamento alinhamento = Alinhamento::esquerda, double rotacao = 0);
// The advance width in points of `texto` in that font.
double largura_texto(const QString& texto, const QString& nome_fonte, double tamanho_pt);

// What the blocks measure and paint with during one layout.
struct Contexto {
  QPaintDevice* dispositivo = nullptr;
  QPainter* pintor = nullptr;  // works in points
};

// One block of the flow. `altura` for the given width; `desenhar` with its top left corner at
// (x, y); `dividir` the part that fits in `altura_disponivel` and the rest (nothing when it cannot
// be divided there); `largura` what it really takes of the width offered (for alignment in cells).
class Bloco {
 public:
  virtual ~Bloco() = default;
  virtual double altura(Contexto& ctx, double largura) = 0;
  virtual double largura(Contexto& ctx, double largura_disponivel) {
    (void)ctx;
    return largura_disponivel;
  }
  virtual void desenhar(Contexto& ctx, double x, double y, double largura) = 0;
  struct Divisao {
    std::shared_ptr<Bloco> cabe;
    std::shared_ptr<Bloco> resto;
  };
  virtual std::optional<Divisao> dividir(Contexto& ctx, double largura, double altura_disponivel) {
    (void)ctx, (void)largura, (void)altura_disponivel;
    return std::nullopt;
  }
  // Blank space is dropped at the top of a page.
  virtual bool descartavel_no_topo() const { return false; }
  virtual double espaco_antes() const { return 0; }
  virtual double espaco_depois() const { return 0; }
};
using BlocoPtr = std::shared_ptr<Bloco>;
using Blocos = std::vector<BlocoPtr>;

// A paragraph. Markup: <b>…</b> for bold runs, <br/> for a line break, &amp; &lt; &gt; &quot;
// for the characters; anything else is text. Lines wrap at blanks (a word wider than the line is
// cut between characters).
BlocoPtr paragrafo(const QString& marcacao, const Estilo& estilo);
// `texto` with &, < and > escaped for the paragraph markup.
QString escapar(const QString& texto);

BlocoPtr espaco(double altura_pt);

// A raster image drawn `largura_pt` x `altura_pt`, embedded losslessly.
BlocoPtr imagem(const QImage& imagem, double largura_pt, double altura_pt);

// Vector drawing: `desenhar` gets a painter in points with the origin at the block's top left.
BlocoPtr desenho(double largura_pt, double altura_pt, std::function<void(QPainter&)> desenhar);

// Blocks stacked without margins. `manter_junto`: moved whole to the next page when they do not
// fit on this one (and fit on a page).
BlocoPtr grupo(Blocos blocos, bool manter_junto = false);

struct Celula {
  Blocos conteudo;
  std::optional<QColor> fundo;
  Alinhamento alinhamento = Alinhamento::esquerda;  // of blocks narrower than the cell
  int colunas = 1;                                  // columns spanned (the spanned cells omitted)
};

// A cell of one paragraph.
Celula celula(const QString& marcacao, const Estilo& estilo, std::optional<QColor> fundo = {});
// A cell of blocks stacked.
Celula celula(Blocos blocos, Alinhamento alinhamento = Alinhamento::esquerda,
              std::optional<QColor> fundo = {});

struct Tabela {
  std::vector<double> larguras_mm;
  std::vector<std::vector<Celula>> linhas;

  int linhas_cabecalho = 0;  // the first rows, repeated at the top of every page the table spans
  std::vector<QColor> fundos_alternados;  // cycled over the rows after the header

  double grade_pt = 0;  // inner lines and outline; 0: none
  QColor cor_grade = QColor(0xBB, 0xBB, 0xBB);
  double borda_pt = 0;  // outline only (when there is no grid)
  QColor cor_borda = QColor(0xBB, 0xBB, 0xBB);
  double linha_abaixo_pt = 0;  // a rule under the last row
  QColor cor_linha_abaixo = QColor(0, 0, 0);

  double margem_esquerda = 6, margem_direita = 6, margem_topo = 3, margem_base = 3;
  bool centrar_vertical = false;
  Alinhamento alinhamento = Alinhamento::centro;  // of the table in the width offered
};
BlocoPtr tabela(Tabela definicao);

struct Pagina {
  double largura_mm = 210, altura_mm = 297;
  double margem_esquerda_mm = 18, margem_direita_mm = 18, margem_topo_mm = 14, margem_base_mm = 22;
};

// Wide tables (lists of many tests) read better across the sheet.
inline constexpr Pagina A4_PAISAGEM{297, 210, 16, 16, 14, 18};

struct InfoPagina {
  int numero = 1;                  // from 1
  double largura = 0, altura = 0;  // of the page, in points
};

// A document written beside its final name and not yet in place: `confirmar` puts it there;
// dropped unconfirmed, it leaves no file behind (and an existing one untouched).
class GravacaoPdf {
 public:
  GravacaoPdf(GravacaoPdf&&) noexcept;
  GravacaoPdf& operator=(GravacaoPdf&&) noexcept;
  ~GravacaoPdf();
  int paginas() const { return paginas_; }
  // Replaces the file of the final name with the written one. Throws ErroPdf.
  void confirmar();

 private:
  friend class DocumentoPdf;
  GravacaoPdf(std::unique_ptr<QSaveFile> arquivo, QString caminho, int paginas);
  std::unique_ptr<QSaveFile> arquivo_;
  QString caminho_;
  int paginas_ = 0;
};

class DocumentoPdf {
 public:
  explicit DocumentoPdf(Pagina pagina = {});

  void definir_titulo(const QString& titulo) { titulo_ = titulo; }
  void definir_autor(const QString& autor) { autor_ = autor; }
  // Drawn on every page after its blocks; the painter works in points over the whole page.
  void definir_desenhador_pagina(std::function<void(QPainter&, const InfoPagina&)> desenhador) {
    desenhador_ = std::move(desenhador);
  }
  void adicionar(BlocoPtr bloco) { blocos_.push_back(std::move(bloco)); }
  void adicionar(const Blocos& blocos) {
    blocos_.insert(blocos_.end(), blocos.begin(), blocos.end());
  }

  double largura_util() const;  // points

  // Lays out and writes the file, replacing an existing one only once the new one is complete.
  // Returns the number of pages. Throws ErroPdf.
  int gerar(const QString& caminho);
  // Lays out and writes the whole file beside `caminho`, for the caller to put in place once
  // what depends on it is settled. Throws ErroPdf when it cannot be written there.
  GravacaoPdf preparar(const QString& caminho);

 private:
  Pagina pagina_;
  QString titulo_, autor_;
  std::function<void(QPainter&, const InfoPagina&)> desenhador_;
  Blocos blocos_;
};

}  // namespace korva::pdf
