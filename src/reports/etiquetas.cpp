/*
 * Turns a sample, held as a JSON object, into a one-card PDF label with a QR code. Agenda items
 * and test records are first flattened to the same local keys, and the readers fall back to the
 * cloud keys when a local one is empty, so one drawing routine serves both kinds of source. The QR
 * text is built from that same object: the public address alone when it passes the check,
 * otherwise a readable summary. Label positions are in millimetres from the bottom left corner and
 * are flipped to the painter's downward y only in the two small drawing helpers.
 */
#include "reports/etiquetas.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <cmath>

#include "base/caminhos.h"
#include "reports/documento_pdf.h"
#include "reports/laudo_autenticacao.h"
#include "reports/laudo_individual.h"

namespace korva::etiquetas {

namespace {

using pdf::mm;

// Page size in mm. The height is also the pivot of the y flip in cartao, texto and the QR
// rectangle, so changing it shifts what is drawn relative to the top edge.
constexpr double LARGURA_MM = 90, ALTURA_MM = 50;
constexpr qsizetype MAX_URL = 300;

// Absent, null and non-scalar values (booleans, arrays, objects) all come back empty, which lets
// campo treat them alike and try the next key. Strings are trimmed, so one made only of blanks
// also counts as empty. Numbers come back as their JSON text, with a decimal point.
QString valor_texto(const Json& amostra, const char* chave) {
  const auto it = amostra.find(chave);
  if (it == amostra.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>()).trimmed();
  if (it->is_number()) return QString::fromStdString(it->dump());
  return {};
}

// The local key first, the cloud key when the local one is empty or absent.
QString campo(const Json& amostra, const char* local, const char* nuvem = nullptr) {
  QString v = valor_texto(amostra, local);
  if (v.isEmpty() && nuvem) v = valor_texto(amostra, nuvem);
  return v;
}

QString _texto(const QString& v) { return v.isEmpty() ? QStringLiteral("-") : v; }

std::optional<double> numero(const QString& v) {
  bool ok = false;
  const double d = QString(v).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return d;
}

// Two decimals with a decimal comma, whatever the C locale says.
QString _numero(const QString& v) {
  const auto d = numero(v);
  if (!d) return QStringLiteral("-");
  return QString::number(*d, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString resistencia(const Json& a) {
  return campo(a, "resistencia_especificada", "expected_strength_mpa");
}

// Only a plain https:// address is trusted to stand alone: a label is scanned by people, and a
// script or foreign scheme must never reach their phones.
bool url_publica_segura(const QString& url) {
  if (url.size() > MAX_URL || !url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
    return false;
  // Leaves only printable ASCII without blanks, so an address with a line break, a control
  // character or an accented letter is refused and the QR falls back to the text summary.
  for (const QChar c : url)
    if (c.unicode() <= 0x20 || c.unicode() >= 0x7F) return false;
  // The scheme alone is 8 characters, so something must follow it.
  return url.size() > 8;
}

// Cuts one character at a time and measures again with the dots attached, so the dots count
// towards the limit, which is in points. Blanks left at the cut are dropped to keep the dots
// against the last word. If not even one character fits, the result is "..." alone, whatever its
// width.
QString linha_limitada(const QString& texto, double limite, const QString& fonte, double pt) {
  QString t = texto.isEmpty() ? QStringLiteral("-") : texto;
  if (pdf::largura_texto(t, fonte, pt) <= limite) return t;
  const QString reticencias = QStringLiteral("...");
  while (!t.isEmpty()) {
    t.chop(1);
    if (pdf::largura_texto(t + reticencias, fonte, pt) <= limite) break;
  }
  while (!t.isEmpty() && t.back().isSpace()) t.chop(1);
  return t + reticencias;
}

void cartao(QPainter& p, double x, double y_base, double w, double h, const QColor& cor) {
  // From the bottom-left corner as the label is laid out; the painter's y grows downwards.
  QPainterPath caminho;
  // A rectangle's origin is its top left corner, so its own height is subtracted too: the band at
  // 38 with height 9 starts 50 - 38 - 9 = 3 mm from the top.
  caminho.addRoundedRect(QRectF(mm(x), mm(ALTURA_MM - y_base - h), mm(w), mm(h)), mm(3), mm(3));
  p.fillPath(caminho, cor);
}

void texto(QPainter& p, const QString& t, const QString& fonte, double pt, const QColor& cor,
           double x, double y, pdf::Alinhamento alinhamento = pdf::Alinhamento::esquerda) {
  pdf::desenhar_texto(p, t, fonte, pt, cor, QPointF(mm(x), mm(ALTURA_MM - y)), alinhamento);
}

}  // namespace

QString PASTA_ETIQUETAS() {
  const QString pasta = caminhos::PASTA_DADOS() + QStringLiteral("/etiquetas");
  QDir().mkpath(pasta);
  return pasta;
}

Json amostra_de_item(const agenda_amostras::ItemAgenda& i) {
  Json a = Json::object();
  auto s = [&](const char* k, const QString& v) { a[k] = v.toStdString(); };
  s("numero_amostra", i.numero_amostra);
  s("tipo_amostra", i.tipo_amostra);
  s("cliente", i.cliente);
  s("obra", i.obra);
  s("lote_traco", i.lote_traco);
  s("numero_nf", i.numero_nf);
  s("data_moldagem", i.data_moldagem);
  s("data_prevista", i.data_prevista);
  // Null rather than 0 when there is no value, so the readers see it as absent and print "-".
  a["resistencia_especificada"] =
      i.resistencia_especificada ? Json(*i.resistencia_especificada) : Json();
  s("status_exibicao", i.status_exibicao);
  s("public_url", i.public_url);
  return a;
}

// The test date goes under data_prevista because that is the key read first for "Rompimento". A
// missing result is stored as null, which conteudo_qr reports as still awaiting the test even
// though the status is REALIZADO.
Json amostra_de_ensaio(const RegistroEnsaio& e, const QString& public_url) {
  Json a = Json::object();
  auto s = [&](const char* k, const QString& v) { a[k] = v.toStdString(); };
  s("numero_amostra", e.numero_amostra);
  s("tipo_amostra", e.tipo_amostra);
  s("cliente", e.cliente);
  s("obra", e.obra);
  s("lote_traco", e.lote_traco);
  s("numero_nf", e.numero_nf);
  s("data_moldagem", e.data_moldagem);
  s("data_prevista", e.data_ensaio);
  a["resistencia_especificada"] =
      e.resistencia_especificada ? Json(*e.resistencia_especificada) : Json();
  s("status_exibicao", QStringLiteral("REALIZADO"));
  a["resistencia_mpa"] = e.resistencia_mpa ? Json(*e.resistencia_mpa) : Json();
  s("public_url", public_url);
  return a;
}

QString conteudo_qr(const Json& a) {
  const QString url = valor_texto(a, "public_url");
  if (url_publica_segura(url)) return url;

  // A zero specified strength means none was given: the cloud's value, or "-".
  QString fck = valor_texto(a, "resistencia_especificada");
  // Compared as a number, so "0", "0.0" and "0,00" are all replaced, as is text that does not
  // parse.
  if (const auto d = numero(fck); !d || *d == 0) fck = valor_texto(a, "expected_strength_mpa");
  const QString status = campo(a, "status_exibicao", "status");
  const QString resultado = valor_texto(a, "resistencia_mpa");
  const QStringList linhas{
      QStringLiteral("KDX KORVA · AMOSTRA"),
      QStringLiteral("Identificação: ") + _texto(campo(a, "numero_amostra", "sample_code")),
      QStringLiteral("Tipo: ") + _texto(campo(a, "tipo_amostra", "sample_type")),
      QStringLiteral("Cliente: ") + _texto(campo(a, "cliente", "customer_name")),
      QStringLiteral("Obra: ") + _texto(campo(a, "obra", "project_name")),
      QStringLiteral("Lote: ") + _texto(campo(a, "lote_traco", "batch")),
      QStringLiteral("Nº da NF: ") + _texto(campo(a, "numero_nf", "invoice_number")),
      QStringLiteral("Moldagem: ") + _texto(campo(a, "data_moldagem", "molded_at")),
      QStringLiteral("Rompimento: ") + _texto(campo(a, "data_prevista", "data_ensaio")),
      QStringLiteral("Fck/Fpk: ") + _numero(fck) + QStringLiteral(" MPa"),
      QStringLiteral("Status: ") + (status.isEmpty() ? QStringLiteral("PENDENTE") : status),
      resultado.isEmpty()
          ? QStringLiteral("Resultado: aguardando ensaio")
          : QStringLiteral("Resultado: ") + _numero(resultado) + QStringLiteral(" MPa")};
  return linhas.join(QLatin1Char('\n'));
}

QString nome_arquivo(const QString& identificacao, const QString& carimbo) {
  static const QRegularExpression outros(QStringLiteral("[^A-Za-z0-9._-]+"));
  static const QRegularExpression bordas(QStringLiteral("^[._]+|[._]+$"));
  QString nome = identificacao.trimmed();
  nome.replace(outros, QStringLiteral("_"));
  // Runs after the replacement because that step can itself leave underscores at the ends: "../x"
  // becomes ".._x" and then "x", while "///" becomes "_" and then nothing, which takes the default
  // name.
  nome.remove(bordas);
  if (nome.isEmpty()) nome = QStringLiteral("amostra");
  return QStringLiteral("Etiqueta_%1_%2.pdf").arg(nome, carimbo);
}

QString gerar_etiqueta(const Json& amostra, const std::optional<QString>& caminho) {
  const QString numero_amostra = campo(amostra, "numero_amostra", "sample_code");
  const QString destino =
      caminho ? *caminho
              : PASTA_ETIQUETAS() + QLatin1Char('/') +
                    nome_arquivo(numero_amostra, QDateTime::currentDateTime().toString(
                                                     QStringLiteral("yyyyMMdd_HHmmss")));

  const QString lote = _texto(campo(amostra, "lote_traco", "batch"));
  // Kept without the "-" placeholder so that an empty value can be recognised below and the NF
  // part left out.
  const QString nf = campo(amostra, "numero_nf", "invoice_number");
  struct Campo {
    QString rotulo, valor;
    double y;
  };
  // The y values are label baselines 7 mm apart; each value is drawn 3 mm under its label, so the
  // last one sits at 9, above the footer at 5.6.
  const std::vector<Campo> campos{
      {QStringLiteral("CLIENTE"), _texto(campo(amostra, "cliente", "customer_name")), 33},
      {QStringLiteral("OBRA"), _texto(campo(amostra, "obra", "project_name")), 26},
      {QStringLiteral("TIPO"), _texto(campo(amostra, "tipo_amostra", "sample_type")), 19},
      {QStringLiteral("LOTE / Nº DA NF"),
       nf.isEmpty() ? lote : lote + QStringLiteral(" · NF ") + nf, 12}};
  const QString moldagem = _texto(campo(amostra, "data_moldagem", "molded_at"));
  const QString rompimento = _texto(campo(amostra, "data_prevista", "data_ensaio"));
  const QString fck = _numero(resistencia(amostra));
  const auto matriz = laudo::gerar_matriz_qr(conteudo_qr(amostra));

  const QString negrito = QStringLiteral("Helvetica-Bold");
  const QString normal = QStringLiteral("Helvetica");
  pdf::Pagina pagina;
  pagina.largura_mm = LARGURA_MM;
  pagina.altura_mm = ALTURA_MM;
  pagina.margem_esquerda_mm = pagina.margem_direita_mm = 0;
  pagina.margem_topo_mm = pagina.margem_base_mm = 0;
  pdf::DocumentoPdf doc(pagina);
  doc.definir_titulo(QStringLiteral("Etiqueta ") + _texto(numero_amostra));
  doc.definir_autor(QStringLiteral("KDX Korva"));
  // Everything is drawn in this page callback and no blocks are added. It captures locals by
  // reference, which holds because doc is local too and gerar runs before they go out of scope.
  doc.definir_desenhador_pagina([&](QPainter& p, const pdf::InfoPagina&) {
    cartao(p, 3, 3, 84, 44, QColor(0x15, 0x1A, 0x20));
    // Painted after the dark card, whose top 9 mm it covers; both end 47 mm above the bottom.
    cartao(p, 3, 38, 84, 9, QColor(0xF2, 0xC3, 0x00));
    const QColor escuro(0x11, 0x11, 0x11);
    texto(p, QStringLiteral("KDX KORVA"), negrito, 11, escuro, 7, 41.2);
    // Right-aligned at 83 and at most 44 mm wide, so it never starts left of 39 and leaves room
    // for the heading.
    texto(p, linha_limitada(numero_amostra, mm(44), negrito, 9), negrito, 9, escuro, 83, 41.5,
          pdf::Alinhamento::direita);
    // Without a matrix the label is still produced, with that area left empty.
    if (matriz) {
      p.save();
      // Smoothing would blur the edges between dark and light modules; save and restore keep the
      // change from reaching the text drawn next.
      p.setRenderHint(QPainter::Antialiasing, false);
      laudo::desenhar_qr(p, *matriz, QRectF(mm(56), mm(ALTURA_MM - 8 - 27), mm(27), mm(27)));
      p.restore();
    }
    for (const Campo& c : campos) {
      // Texts start at 7 and take at most 45 mm, ending by 52, which leaves 4 mm before the QR
      // square at 56.
      texto(p, linha_limitada(c.rotulo, mm(45), negrito, 5.5), negrito, 5.5,
            QColor(0x9B, 0xA4, 0xAE), 7, c.y);
      texto(p, linha_limitada(c.valor, mm(45), negrito, 7.2), negrito, 7.2, Qt::white, 7, c.y - 3);
    }
    const QColor rodape(0xCD, 0xD2, 0xD8);
    texto(p, QStringLiteral("Moldagem: ") + moldagem, normal, 5.7, rodape, 7, 5.6);
    texto(p, QStringLiteral("Rompimento: ") + rompimento, normal, 5.7, rodape, 33, 5.6);
    texto(p, QStringLiteral("Fck/Fpk: ") + fck + QStringLiteral(" MPa"), negrito, 6.4,
          QColor(0xF2, 0xC3, 0x00), 83, 5.6, pdf::Alinhamento::direita);
  });
  // Throws ErroPdf when writing fails, so a path is returned only for a label that was written.
  doc.gerar(destino);
  return QFileInfo(destino).absoluteFilePath();
}

bool abrir_etiqueta(const QString& caminho) { return laudo::abrir_pdf(caminho); }

}  // namespace korva::etiquetas
