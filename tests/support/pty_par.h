#pragma once
// Test support: a virtual serial line (a socat pty pair) and child processes that act as the
// indicator on its far end.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace korva::teste {

// Two linked ptys: whatever is written to one end is read on the other.
class ParPty {
 public:
  ParPty();
  ~ParPty();
  bool ok() const { return ok_; }
  QString lado_a() const { return a_; }  // the application's end
  QString lado_b() const { return b_; }  // the peer's end

 private:
  QTemporaryDir dir_;
  QProcess socat_;
  QString a_, b_;
  bool ok_ = false;
};

// A child process stopped with SIGTERM (then SIGKILL) when the object goes.
class Processo {
 public:
  Processo(const QString& programa, const QStringList& args);
  ~Processo();
  bool iniciado() const { return iniciado_; }
  void parar();
  QByteArray saida();  // everything printed so far (stdout and stderr merged)
  // Waits up to timeout_ms for `texto` to appear in the output.
  bool esperar_saida(const QByteArray& texto, int timeout_ms);

 private:
  QProcess proc_;
  QByteArray acumulado_;
  bool iniciado_ = false;
};

// Runs the window's events until `condicao` holds or `timeout_ms` passes; true when it held.
bool esperar(const std::function<bool()>& condicao, int timeout_ms);

// The independent Modbus peer (pymodbus) in tests/peers/.
QString caminho_peer_pymodbus();
// The simulator binary built with the project.
QString caminho_simulador();

}  // namespace korva::teste
