#pragma once
// Reading a written PDF back with independent tools (poppler, qpdf, zbar), as a person's viewer
// or a phone's QR reader would.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

namespace korva::teste {

struct Saida {
  int codigo = -1;
  QString texto;  // stdout
  QString erros;  // stderr
};

inline Saida executar(const QString& programa, const QStringList& argumentos) {
  QProcess p;
  p.start(programa, argumentos);
  Saida s;
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    s.erros = QStringLiteral("tempo esgotado");
    return s;
  }
  s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  s.texto = QString::fromUtf8(p.readAllStandardOutput());
  s.erros = QString::fromUtf8(p.readAllStandardError());
  return s;
}

// The text of one page (0: all), laid out as on the page.
inline QString texto_pdf(const QString& arquivo, int pagina = 0) {
  QStringList args{QStringLiteral("-layout")};
  if (pagina > 0) args << "-f" << QString::number(pagina) << "-l" << QString::number(pagina);
  args << arquivo << QStringLiteral("-");
  return executar(QStringLiteral("pdftotext"), args).texto;
}

// A word as poppler places it: its box in points from the page's top left.
struct PalavraPdf {
  QString texto;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
struct PaginaPdf {
  double largura = 0, altura = 0;
  std::vector<PalavraPdf> palavras;
};

// Every page with its words (pdftotext -bbox).
inline std::vector<PaginaPdf> palavras_pdf(const QString& arquivo) {
  const QString html = executar(QStringLiteral("pdftotext"), {"-bbox", arquivo, "-"}).texto;
  static const QRegularExpression re_pagina(
      QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
  static const QRegularExpression re_palavra(QStringLiteral(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
  std::vector<PaginaPdf> paginas;
  for (const QString& trecho : html.split(QStringLiteral("</page>"))) {
    const auto m = re_pagina.match(trecho);
    if (!m.hasMatch()) continue;
    PaginaPdf p;
    p.largura = m.captured(1).toDouble();
    p.altura = m.captured(2).toDouble();
    for (auto it = re_palavra.globalMatch(trecho); it.hasNext();) {
      const auto w = it.next();
      p.palavras.push_back({w.captured(5), w.captured(1).toDouble(), w.captured(2).toDouble(),
                            w.captured(3).toDouble(), w.captured(4).toDouble()});
    }
    paginas.push_back(std::move(p));
  }
  return paginas;
}

// What a reader would see wrong in the layout: a word of the body in the bottom margin (only the
// footer lives there, 14 mm and less above the edge), or two words drawn over each other. Each
// problem as one line, with its page; none when the pages are clean.
inline QStringList defeitos_de_paginacao(const QString& arquivo) {
  constexpr double PONTOS_MM = 72.0 / 25.4;
  QStringList defeitos;
  const std::vector<PaginaPdf> paginas = palavras_pdf(arquivo);
  if (paginas.empty()) defeitos << QStringLiteral("nenhuma página lida");
  for (std::size_t n = 0; n < paginas.size(); ++n) {
    const PaginaPdf& p = paginas[n];
    const double fim_corpo = p.altura - 22 * PONTOS_MM, inicio_rodape = p.altura - 14 * PONTOS_MM;
    const auto& w = p.palavras;
    for (const PalavraPdf& a : w)
      if (a.y1 > fim_corpo + 1 && a.y0 < inicio_rodape)
        defeitos << QStringLiteral("p. %1: \"%2\" na margem inferior (%3 pt)")
                        .arg(n + 1)
                        .arg(a.texto)
                        .arg(a.y1);
    for (std::size_t i = 0; i < w.size(); ++i)
      for (std::size_t j = i + 1; j < w.size(); ++j) {
        const double dx = std::min(w[i].x1, w[j].x1) - std::max(w[i].x0, w[j].x0);
        const double dy = std::min(w[i].y1, w[j].y1) - std::max(w[i].y0, w[j].y0);
        // Boxes of neighbouring lines touch (a box is taller than the leading); text drawn over
        // text covers half of it.
        const double menor = std::min(w[i].y1 - w[i].y0, w[j].y1 - w[j].y0);
        if (dx > 0.5 && dy > 0.5 * menor)
          defeitos << QStringLiteral("p. %1: \"%2\" sobre \"%3\"")
                          .arg(n + 1)
                          .arg(w[i].texto, w[j].texto);
      }
  }
  return defeitos;
}

// A field of pdfinfo ("Pages", "Title", "Author", "Page size").
inline QString info_pdf(const QString& arquivo, const QString& campo) {
  const QString saida = executar(QStringLiteral("pdfinfo"), {arquivo}).texto;
  for (const QString& linha : saida.split('\n'))
    if (linha.startsWith(campo + ':')) return linha.mid(campo.size() + 1).trimmed();
  return {};
}

// The page rendered at `dpi` into a PNG in `pasta`; returns its path.
inline QString renderizar_pagina(const QString& arquivo, int pagina, const QString& pasta,
                                 int dpi = 200) {
  const QString prefixo = pasta + QStringLiteral("/pagina");
  executar(QStringLiteral("pdftoppm"),
           {"-r", QString::number(dpi), "-f", QString::number(pagina), "-l",
            QString::number(pagina), "-png", "-singlefile", arquivo, prefixo});
  return prefixo + QStringLiteral(".png");
}

// What zbarimg reads on the page rendered at 200 dpi (one code expected).
inline QString ler_qr_pagina(const QString& arquivo, int pagina) {
  QTemporaryDir pasta;
  const QString png = renderizar_pagina(arquivo, pagina, pasta.path());
  QString lido = executar(QStringLiteral("zbarimg"), {"--raw", "-q", png}).texto;
  if (lido.endsWith('\n')) lido.chop(1);
  return lido;
}

// With KORVA_CAPTURAS set, page 1 rendered there for a person to look at.
inline void capturar_pdf(const QString& arquivo, const QString& nome, int pagina = 1) {
  const QString pasta = qEnvironmentVariable("KORVA_CAPTURAS");
  if (pasta.isEmpty()) return;
  QDir().mkpath(pasta);
  QTemporaryDir tmp;
  const QString png = renderizar_pagina(arquivo, pagina, tmp.path(), 110);
  const QString destino = QStringLiteral("%1/%2_p%3.png").arg(pasta, nome).arg(pagina);
  QFile::remove(destino);
  QFile::copy(png, destino);
}

}  // namespace korva::teste
