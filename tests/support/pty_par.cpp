/*
 * Starts socat and other child processes for tests, and gives each wait a time limit. A ParPty is
 * usable only once ok() is true, and a Processo once iniciado() is; their destructors stop the
 * child. Output is gathered in one buffer that esperar_saida searches, while esperar runs Qt
 * events so that conditions depending on them can come true.
 */
#include "support/pty_par.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <csignal>

namespace korva::teste {

ParPty::ParPty() {
  if (!dir_.isValid()) return;
  a_ = dir_.filePath("a");
  b_ = dir_.filePath("b");
  socat_.setProcessChannelMode(QProcess::MergedChannels);
  socat_.start("socat", {"-d", "-d", QString("pty,raw,echo=0,link=%1").arg(a_),
                         QString("pty,raw,echo=0,link=%1").arg(b_)});
  if (!socat_.waitForStarted(5000)) return;
  QElapsedTimer t;
  t.start();
  // A started socat may not have made its ptys yet, so both links are polled until they exist.
  while (t.elapsed() < 5000) {
    if (QFileInfo::exists(a_) && QFileInfo::exists(b_)) {
      ok_ = true;
      return;
    }
    QThread::msleep(20);
  }
}

ParPty::~ParPty() {
  if (socat_.state() != QProcess::NotRunning) {
    socat_.terminate();
    if (!socat_.waitForFinished(2000)) socat_.kill();
    socat_.waitForFinished(1000);
  }
}

Processo::Processo(const QString& programa, const QStringList& args) {
  proc_.setProcessChannelMode(QProcess::MergedChannels);
  proc_.start(programa, args);
  iniciado_ = proc_.waitForStarted(5000);
}

Processo::~Processo() { parar(); }

void Processo::parar() {
  if (proc_.state() == QProcess::NotRunning) return;
  proc_.terminate();
  if (!proc_.waitForFinished(3000)) {
    proc_.kill();
    proc_.waitForFinished(1000);
  }
}

QByteArray Processo::saida() {
  // readAll empties the process's buffer, so earlier output is kept here; a text split between two
  // reads is still found.
  acumulado_ += proc_.readAll();
  return acumulado_;
}

bool Processo::esperar_saida(const QByteArray& texto, int timeout_ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < timeout_ms) {
    if (saida().contains(texto)) return true;
    proc_.waitForReadyRead(50);
  }
  // Catches output that arrived during the last wait.
  return saida().contains(texto);
}

bool esperar(const std::function<bool()>& condicao, int timeout_ms) {
  QElapsedTimer t;
  t.start();
  while (!condicao()) {
    if (t.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

QString caminho_peer_pymodbus() { return QStringLiteral(KORVA_TESTS_DIR "/peers/n1500_peer.py"); }
QString caminho_simulador() { return QStringLiteral(KORVA_SIM_PATH); }

}  // namespace korva::teste
