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

// A field of pdfinfo ("Pages", "Title", "Author", "Page size").
inline QString info_pdf(const QString& arquivo, const QString& campo) {
  const QString saida = executar(QStringLiteral("pdfinfo"), {arquivo}).texto;
  for (const QString& linha : saida.split('\n'))
    if (linha.startsWith(campo + ':')) return linha.mid(campo.size() + 1).trimmed();
  return {};
}

// The page rendered at `dpi` into a PNG in `pasta`; returns its path.
inline QString renderizar_pagina(const QString& arquivo, int pagina, const QString& pasta, int dpi = 200) {
  const QString prefixo = pasta + QStringLiteral("/pagina");
  executar(QStringLiteral("pdftoppm"), {"-r", QString::number(dpi), "-f", QString::number(pagina), "-l",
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
