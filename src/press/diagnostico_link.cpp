/*
 * Turns typed link settings into a checked configuration, orders the serial ports, counts how
 * exchanges end, and runs the exchanges on a worker thread. testar(), abrir(), ler() and fechar()
 * only queue a command; the worker takes them one by one, in order, and posts results back as
 * signals in the thread of the TrocasN1500 object. The client of the continuous reading belongs to
 * the worker, and a test makes its own. Queue, receiver pointer and end flag live in a Nucleo that
 * object and thread share, so the thread may outlive the object. encerrar() ends the worker
 * without blocking, while the destructor waits for it for a limited time.
 */
#include "press/diagnostico_link.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>

#include "base/causas_erro.h"
#include "base/formato.h"
#include "platform/plataforma.h"

namespace korva::diagnostico_n1500 {

namespace {

// The same six keys that dados_dos_campos() writes. A new one also needs an entry in
// CONFIG_PADRAO, whose at() throws on a missing key.
const char* const CHAVES[] = {"porta",    "baudrate",       "paridade",
                              "endereco", "casas_decimais", "timeout_s"};

// A JSON value as the text it stands for: strings as they are, numbers as written.
QString texto_json(const Json& v) {
  // The number 9600 and the string "9600" in a file both become the text 9600; dump() on a string
  // would add quotes.
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_null()) return {};
  return QString::fromStdString(v.dump());
}

// A whole number typed in a field: digits only, an optional sign, blanks around ignored.
std::optional<long long> inteiro(const QString& texto) {
  // Nine digits at most keep the value within an int, which the casts at the end of ler_campos()
  // rely on. " -5 " gives -5, while "9600.0" and an empty field give nothing.
  static const QRegularExpression digitos(QStringLiteral("^[+-]?[0-9]{1,9}$"));
  const QString t = texto.trimmed();
  if (!digitos.match(t).hasMatch()) return {};
  return t.toLongLong();
}

}  // namespace

// ---- Local settings ------------------------------------------------------------------------

Json carregar_config_local(const QString& caminho) {
  // The result holds all six keys as strings, whatever the file lacks; other keys of the file are
  // dropped. A key that is present but null counts as present and becomes an empty text, not the
  // default.
  Json dados = Json::object();
  const std::optional<Json> arquivo = ler_objeto_json(caminho);
  for (const char* chave : CHAVES) {
    // Without a file this iterator belongs to no container and must not be compared, so the next
    // line tests arquivo first.
    const auto it = arquivo ? arquivo->find(chave) : Json::const_iterator();
    const bool tem = arquivo && it != arquivo->end();
    dados[chave] = (tem ? texto_json(*it) : texto_json(CONFIG_PADRAO.at(chave))).toStdString();
  }
  return dados;
}

bool salvar_config_local(const Json& dados, const QString& caminho) {
  // A file that could not be read is kept whole beside the new one (nothing written otherwise).
  std::optional<QString> copia;
  if (arquivo_json_ilegivel(caminho)) {
    copia = preservar_arquivo_corrompido(caminho, QDateTime::currentDateTime());
    if (!copia) return false;
  }
  const bool ok = gravar_json_atomico(caminho, dados, 2);
  if (!ok && copia) QFile::remove(*copia);
  return ok;
}

// ---- The window's fields -------------------------------------------------------------------

Json dados_dos_campos(const CamposN1500& c) {
  // Keeps what was typed, trimmed but not checked, so an unfinished or wrong entry is stored as it
  // stands: "1,5" remains "1,5". Judging the values is left to ler_campos().
  Json d = Json::object();
  d["porta"] = c.porta.trimmed().toStdString();
  d["baudrate"] = c.baudrate.trimmed().toStdString();
  d["paridade"] = c.paridade.trimmed().toStdString();
  d["endereco"] = c.endereco.trimmed().toStdString();
  d["casas_decimais"] = c.casas_decimais.trimmed().toStdString();
  d["timeout_s"] = c.timeout_s.trimmed().toStdString();
  return d;
}

// The first check that fails sets r.erro and ends the reading; r.config is assigned only after the
// last one has passed, so a half-checked configuration does not get out.
ConfigLida ler_campos(const CamposN1500& campos) {
  ConfigLida r;
  const auto falha = [&r](const QString& erro) {
    r.erro = erro;
    return r;
  };
  ConfigN1500 c;
  c.porta = campos.porta.trimmed();
  if (c.porta.isEmpty()) return falha(QStringLiteral("Nenhuma porta COM selecionada."));

  const auto endereco = inteiro(campos.endereco);
  if (!endereco)
    return falha(QStringLiteral("o endereço Modbus \"%1\" não é um número inteiro.")
                     .arg(campos.endereco.trimmed()));
  if (*endereco < 1 || *endereco > 247)
    return falha(QStringLiteral("Endereço Modbus deve ficar entre 1 e 247."));

  const auto casas = inteiro(campos.casas_decimais);
  if (!casas)
    return falha(QStringLiteral("as casas decimais \"%1\" não são um número inteiro.")
                     .arg(campos.casas_decimais.trimmed()));
  if (*casas < 0 || *casas > CASAS_DECIMAIS_MAXIMAS)
    return falha(
        QStringLiteral("as casas decimais devem ficar entre 0 e %1.").arg(CASAS_DECIMAIS_MAXIMAS));

  const auto baud = inteiro(campos.baudrate);
  if (!baud)
    return falha(QStringLiteral("o baud rate \"%1\" não é um número inteiro.")
                     .arg(campos.baudrate.trimmed()));
  if (*baud <= 0) return falha(QStringLiteral("o baud rate deve ser maior que zero."));

  const QString paridade = campos.paridade.trimmed().toUpper();
  if (paridade != "N" && paridade != "E" && paridade != "O")
    return falha(QStringLiteral("a paridade \"%1\" não é válida (use N ou E).")
                     .arg(campos.paridade.trimmed()));

  bool ok = false;
  const double timeout = QString(campos.timeout_s).replace(',', '.').trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(timeout))
    return falha(
        QStringLiteral("o timeout \"%1\" não é um número.").arg(campos.timeout_s.trimmed()));
  // A time-out past a few seconds only hides a dead link, and holds the port that long.
  if (timeout <= 0.0 || timeout > TIMEOUT_MAXIMO_S)
    return falha(QStringLiteral("o timeout deve ser maior que 0 e no máximo %1 s.")
                     .arg(formatar_ponto(TIMEOUT_MAXIMO_S, 0)));

  c.endereco = int(*endereco);
  c.casas_decimais = int(*casas);
  c.baudrate = int(*baud);
  c.paridade = paridade;
  c.timeout_s = timeout;
  // These three have no field in the window. One retry means that a single reading may send two
  // requests.
  c.stopbits = 1;
  c.bytesize = 8;
  c.tentativas = 1;
  r.config = c;
  return r;
}

// ---- Ports ---------------------------------------------------------------------------------

std::vector<PortaSerialInfo> ordenar_portas(std::vector<PortaSerialInfo> portas) {
  // Converters come first and the device name decides within each group: a plain COM3 and a CP210x
  // on COM7 come out as COM7, COM3.
  std::stable_sort(portas.begin(), portas.end(),
                   [](const PortaSerialInfo& a, const PortaSerialInfo& b) {
                     const bool ca = eh_conversor_cp210x(a), cb = eh_conversor_cp210x(b);
                     if (ca != cb) return ca;
                     return QString::compare(a.device, b.device, Qt::CaseSensitive) < 0;
                   });
  return portas;
}

// The current choice stays as long as its port is still listed. Otherwise the first port is taken,
// which is a CP210x, if there is one, when the list comes from ordenar_portas(). An empty list
// gives an empty text.
QString porta_a_selecionar(const std::vector<PortaSerialInfo>& portas, const QString& atual) {
  for (const PortaSerialInfo& p : portas)
    if (!atual.isEmpty() && p.device == atual) return atual;
  return portas.empty() ? QString() : portas.front().device;
}

QStringList mensagens_portas(const std::vector<PortaSerialInfo>& portas) {
  if (portas.empty()) return {QStringLiteral("Nenhuma porta serial detectada.")};
  QStringList nomes, cp210x;
  for (const PortaSerialInfo& p : portas) {
    nomes << p.device;
    if (eh_conversor_cp210x(p)) cp210x << p.device;
  }
  QStringList linhas{QStringLiteral("Portas encontradas: %1").arg(nomes.join(", "))};
  if (!cp210x.isEmpty())
    linhas << QStringLiteral("Conversor(es) CP210x identificado(s): %1").arg(cp210x.join(", "));
  return linhas;
}

// ---- Link counters -------------------------------------------------------------------------

void ContadoresLink::registrar(TipoFalhaN1500 resultado, std::optional<double> ida_volta_s) {
  // Each call counts as one outcome, with or without a duration. With no default branch, compilers
  // that check enum switches can point out a kind added later.
  switch (resultado) {
    case TipoFalhaN1500::Nenhuma:
      ++leituras_;
      break;
    case TipoFalhaN1500::TempoEsgotado:
      ++tempo_esgotado_;
      break;
    case TipoFalhaN1500::Crc:
      ++crc_;
      break;
    case TipoFalhaN1500::Excecao:
      ++excecoes_;
      break;
    case TipoFalhaN1500::Outra:
      ++outras_;
      break;
  }
  // A missing, negative or non-finite time is left out of the samples only. Kept ones are stored
  // in milliseconds, 0.0123 s as 12.3, and the oldest goes once the limit is passed, so the
  // figures describe recent exchanges while the counters run on.
  if (ida_volta_s && std::isfinite(*ida_volta_s) && *ida_volta_s >= 0.0) {
    amostras_ms_.push_back(*ida_volta_s * 1000.0);
    if (amostras_ms_.size() > AMOSTRAS_MAXIMAS) amostras_ms_.pop_front();
  }
}

std::optional<double> ContadoresLink::ultima_ms() const {
  if (amostras_ms_.empty()) return {};
  return amostras_ms_.back();
}

std::optional<double> ContadoresLink::mediana_ms() const {
  if (amostras_ms_.empty()) return {};
  // Sorted in a copy, because amostras_ms_ must keep the order of arrival for ultima_ms() and for
  // dropping the oldest. 10, 20 and 30 give 20; with 40 added the middle pair gives 25.
  std::vector<double> v(amostras_ms_.begin(), amostras_ms_.end());
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

std::optional<double> ContadoresLink::p95_ms() const {
  if (amostras_ms_.empty()) return {};
  std::vector<double> v(amostras_ms_.begin(), amostras_ms_.end());
  std::sort(v.begin(), v.end());
  // Nearest rank, with no interpolation: 10 samples give 9.5, rounded up to rank 10, index 9, the
  // largest. The clamp acts on the rank before 1 is subtracted, so the index can neither wrap
  // below zero nor pass the end.
  const auto posto = static_cast<std::size_t>(std::ceil(0.95 * double(v.size())));
  return v[std::clamp<std::size_t>(posto, 1, v.size()) - 1];
}

QString ContadoresLink::texto() const {
  QStringList grupos = {
      QStringLiteral("Leituras: %1").arg(leituras_),
      QStringLiteral("Tempo esgotado: %1").arg(tempo_esgotado_),
      QStringLiteral("CRC: %1").arg(crc_),
      QStringLiteral("Exceções: %1").arg(excecoes_),
      QStringLiteral("Outras falhas: %1").arg(outras_),
  };
  if (amostras_ms_.empty()) {
    grupos << QStringLiteral("Ida e volta: sem medidas");
  } else {
    // Tenths: a short line (or a virtual one) answers within a millisecond or two.
    const auto ms = [](double v) { return formatar_ponto(v, 1) + QStringLiteral(" ms"); };
    grupos << QStringLiteral("Ida e volta: última %1").arg(ms(*ultima_ms()))
           << QStringLiteral("mediana %1").arg(ms(*mediana_ms()))
           << QStringLiteral("p95 %1").arg(ms(*p95_ms()));
  }
  // The line wraps only between groups, never between a figure and its unit.
  for (QString& g : grupos) g.replace(QLatin1Char(' '), QChar(0x00A0));
  // Joined after the replacement above, so the separators keep their ordinary spaces and leave
  // places where the line can break.
  return grupos.join(QStringLiteral(" · "));
}

// ---- Log file ------------------------------------------------------------------------------

bool gravar_texto_atomico(const QString& caminho, const QString& texto, QString* erro) {
  // QSaveFile writes to a temporary file and puts it in place of the target at commit(), so a
  // failure before that leaves an existing file as it was.
  QSaveFile f(caminho);
  const auto falhou = [&](const QString& motivo) {
    if (erro) *erro = motivo;
    f.cancelWriting();
    return false;
  };
  if (caminho.trimmed().isEmpty()) return falhou(QStringLiteral("nenhum arquivo escolhido."));
  // The operator reads the cause in Portuguese; the system's own words go to the console.
  const auto detalhe = [&] {
    // Runs while the argument of falhou() is being built, hence before cancelWriting(), so f still
    // holds the error of the step that failed.
    registrar_detalhe(QStringLiteral("gravação de %1").arg(caminho), f.errorString());
    return causa_arquivo(f, true);
  };
  if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
    return falhou(QStringLiteral("não foi possível criar %1 (%2).").arg(caminho, detalhe()));
  const QByteArray bytes = texto.toUtf8();
  if (f.write(bytes) != bytes.size())
    return falhou(QStringLiteral("falha ao escrever %1 (%2).").arg(caminho, detalhe()));
  if (!f.commit()) {
    if (erro)
      *erro = QStringLiteral("não foi possível concluir a gravação de %1 (%2).")
                  .arg(caminho, detalhe());
    return false;
  }
  return true;
}

// ---- The exchange worker -------------------------------------------------------------------

namespace {

// numero is 0 until enfileirar() assigns it. sessao is only carried through to the result, where
// the caller can match it, and config matters to Testar and Abrir alone.
struct Comando {
  enum class Tipo { Testar, Abrir, Ler, Fechar };
  Tipo tipo = Tipo::Testar;
  long long numero = 0;  // order of arrival
  long long sessao = 0;
  ConfigN1500 config;
};

// Times the PV request of a client and keeps what made it fail, so the test's own
// testar_comunicacao (open, read, close, with its messages) can be run and measured as it is.
class ClienteMedido : public ClienteN1500 {
 public:
  // Keeps a reference, so the wrapped client must outlive this object.
  explicit ClienteMedido(ClienteN1500& base) : base_(base) {}
  bool conectar() override { return base_.conectar(); }
  void desconectar() override { base_.desconectar(); }
  bool conectado() const override { return base_.conectado(); }
  std::optional<LeituraPV> ler_pv() override {
    const auto t0 = std::chrono::steady_clock::now();
    std::optional<LeituraPV> l = base_.ler_pv();
    duracao_s_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    pediu_ = true;
    // Asked right after the reading, before the close in testar_comunicacao() or a later request
    // can change it.
    falha_ = l ? TipoFalhaN1500::Nenhuma : base_.tipo_ultima_falha();
    return l;
  }
  QString ultimo_erro() const override { return base_.ultimo_erro(); }
  TipoFalhaN1500 tipo_ultima_falha() const override { return base_.tipo_ultima_falha(); }
  const ConfigN1500& config() const override { return base_.config(); }

  // Stays false when the port did not open and ler_pv() was not reached. falha_ is then still
  // Nenhuma, so the other two fields mean something only while this one is true.
  bool pediu_ = false;
  double duracao_s_ = 0.0;
  TipoFalhaN1500 falha_ = TipoFalhaN1500::Nenhuma;

 private:
  ClienteN1500& base_;
};

// The round trip is known only when the indicator answered.
std::optional<double> ida_volta(TipoFalhaN1500 falha, double duracao_s) {
  // An exception counts as answered, since the device did reply. A time-out gives no sample: its
  // duration would be the waiting time that was set, not the speed of the link.
  if (falha == TipoFalhaN1500::Nenhuma || falha == TipoFalhaN1500::Excecao) return duracao_s;
  return std::nullopt;
}

}  // namespace

// Held by shared_ptr from both the object and the thread, so it lives until the later of the two
// lets go. m covers the queue, parar and the numbering, m_receptor the receiver, and m_fim the end
// flag.
struct TrocasN1500::Nucleo {
  FabricaClienteN1500 fabrica;

  std::mutex m;
  std::condition_variable cv;
  std::deque<Comando> fila;
  bool parar = false;
  long long proximo_numero = 1;

  // Readings and openings that arrived before this number are cut short (a close came after
  // them); everything is once the worker ends.
  std::atomic<long long> cortar_antes_de{0};
  // Atomic, like the number above, because cortado polls both in the middle of a request, without
  // taking m.
  std::atomic<bool> encerrando{false};

  // Where results go; null once the object is gone.
  std::mutex m_receptor;
  TrocasN1500* receptor = nullptr;

  std::mutex m_fim;
  std::condition_variable cv_fim;
  bool terminou = false;

  // The mutex is held while posting, so the destructor cannot clear receptor between the test and
  // invokeMethod(). The call is queued with r as its context: it runs in the thread of r, and Qt
  // discards it if r is destroyed first.
  template <class F>
  void entregar(F&& f) {
    std::lock_guard t(m_receptor);
    if (!receptor) return;
    TrocasN1500* r = receptor;
    QMetaObject::invokeMethod(
        r, [r, f = std::forward<F>(f)]() mutable { f(r); }, Qt::QueuedConnection);
  }

  void entregar_resultado(ResultadoTroca r) {
    entregar([r = std::move(r)](TrocasN1500* alvo) { Q_EMIT alvo->resultado(r); });
  }

  void executar();
};

void TrocasN1500::Nucleo::executar() {
  plataforma::nomear_thread("KDX-Diag-N1500");
  std::unique_ptr<ClienteN1500> leitura;  // the continuous reading's client
  for (;;) {
    Comando c;
    {
      // Held only while one command is taken out. The exchange runs unlocked, so callers can queue
      // more, a close included, without waiting for the serial line.
      std::unique_lock t(m);
      cv.wait(t, [&] { return parar || !fila.empty(); });
      // Tested before the queue is touched, so once parar is set the commands still waiting are
      // not run.
      if (parar) break;
      c = std::move(fila.front());
      fila.pop_front();
    }
    const long long numero = c.numero;
    const bool de_leitura = c.tipo != Comando::Tipo::Testar;
    // A reading numbered 5 is cut when a close arrives as number 6, because 5 < 6, while an
    // opening numbered 7 is not. A test ignores closes and yields only to encerrando.
    auto cortado = [this, numero, de_leitura] {
      return encerrando.load() || (de_leitura && numero < cortar_antes_de.load());
    };

    switch (c.tipo) {
      case Comando::Tipo::Testar: {
        std::unique_ptr<ClienteN1500> cliente = fabrica(c.config);
        cliente->definir_cancelamento(cortado);
        ClienteMedido medido(*cliente);
        // Wrapper and client each have a cancellation function of their own, and the client
        // consults its own during the request, so both are set.
        medido.definir_cancelamento(cortado);
        // The qualified name runs the base-class sequence, whose virtual calls still pass through
        // medido and are measured there.
        const ResultadoTesteN1500 teste = medido.ClienteN1500::testar_comunicacao();
        ResultadoTroca r;
        r.tipo = ResultadoTroca::Tipo::Teste;
        r.config = c.config;
        r.ok = teste.ok;
        r.mensagem = teste.mensagem;
        r.leitura = teste.leitura;
        r.pediu = medido.pediu_;
        r.falha = medido.falha_;
        if (r.pediu) r.ida_volta_s = ida_volta(r.falha, medido.duracao_s_);
        entregar_resultado(std::move(r));
        break;
      }
      case Comando::Tipo::Abrir: {
        // Closed before the next client opens, as both may name the same port and the system may
        // refuse a second opening.
        if (leitura) leitura->desconectar();
        leitura = fabrica(c.config);
        leitura->definir_cancelamento(cortado);
        ResultadoTroca r;
        r.tipo = ResultadoTroca::Tipo::Abertura;
        r.sessao = c.sessao;
        r.config = c.config;
        // An opening already overtaken by a close does not touch the port and is reported as not
        // ok.
        r.ok = !cortado() && leitura->conectar();
        if (!r.ok) {
          // Read before reset() destroys the client. With leitura empty, a later Ler reports that
          // there is no connection.
          r.mensagem = leitura->ultimo_erro();
          leitura->desconectar();
          leitura.reset();
        }
        entregar_resultado(std::move(r));
        break;
      }
      case Comando::Tipo::Ler: {
        ResultadoTroca r;
        r.tipo = ResultadoTroca::Tipo::Leitura;
        r.sessao = c.sessao;
        if (!leitura || cortado()) {
          // Closed before this request went out: nothing was asked of the indicator.
          r.mensagem = leitura ? QString() : QStringLiteral("Cliente Modbus não conectado.");
          entregar_resultado(std::move(r));
          break;
        }
        r.config = leitura->config();
        // Replaces the test installed at opening with one bound to the number of this command.
        leitura->definir_cancelamento(cortado);
        const auto t0 = std::chrono::steady_clock::now();
        r.leitura = leitura->ler_pv();
        const double duracao =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.pediu = true;
        r.ok = r.leitura.has_value();
        r.falha = r.ok ? TipoFalhaN1500::Nenhuma : leitura->tipo_ultima_falha();
        if (!r.ok) r.mensagem = leitura->ultimo_erro();
        r.ida_volta_s = ida_volta(r.falha, duracao);
        entregar_resultado(std::move(r));
        break;
      }
      case Comando::Tipo::Fechar:
        // A close posts no result. Readings queued ahead of it are still answered one by one, as
        // failures when they were cut short.
        if (leitura) leitura->desconectar();
        leitura.reset();
        break;
    }
  }
  // The port is released before the end is announced, so whoever waits for that finds it free.
  if (leitura) leitura->desconectar();
  leitura.reset();
  entregar([](TrocasN1500* alvo) { alvo->receber_fim(); });
  {
    std::lock_guard t(m_fim);
    terminou = true;
  }
  cv_fim.notify_all();
}

TrocasN1500::TrocasN1500(FabricaClienteN1500 fabrica, QObject* pai)
    : QObject(pai), nucleo_(std::make_shared<Nucleo>()) {
  // An empty factory means the real N1500Client. The receiver is set before the thread starts, and
  // the thread captures only its share of the Nucleo, not this object.
  nucleo_->fabrica = fabrica ? std::move(fabrica) : fabrica_cliente_padrao();
  nucleo_->receptor = this;
  thread_ = std::thread([n = nucleo_] { n->executar(); });
}

TrocasN1500::~TrocasN1500() {
  {
    // Comes first: from here on the worker posts nothing more to an object that is being
    // destroyed. If receber_fim() has already joined the thread, nothing else is left to do.
    std::lock_guard t(nucleo_->m_receptor);
    nucleo_->receptor = nullptr;
  }
  if (!thread_.joinable()) return;
  nucleo_->encerrando = true;
  {
    std::lock_guard t(nucleo_->m);
    // Set under m so that the worker cannot test the condition, miss the notification and then go
    // to sleep.
    nucleo_->parar = true;
    nucleo_->fila.clear();
  }
  nucleo_->cv.notify_all();
  // A request in progress ends within its time-out; the retry is cut short.
  bool terminou = false;
  {
    // join() has no time limit, so the wait is on the end flag instead. If 3 s pass, the thread is
    // detached and finishes alone on its own share of the Nucleo.
    std::unique_lock t(nucleo_->m_fim);
    terminou =
        nucleo_->cv_fim.wait_for(t, std::chrono::seconds(3), [this] { return nucleo_->terminou; });
  }
  if (terminou)
    thread_.join();
  else
    thread_.detach();
}

namespace {

void enfileirar(TrocasN1500::Nucleo& n, Comando c) {
  {
    std::lock_guard t(n.m);
    // After the end was requested, commands are dropped silently and bring no result.
    if (n.parar) return;
    // Numbered under the same lock that queues it, so numbers and queue order agree; the
    // comparison in cortado depends on that.
    c.numero = n.proximo_numero++;
    if (c.tipo == Comando::Tipo::Fechar) {
      // What of the reading waits or runs before the close is cut short.
      n.cortar_antes_de = c.numero;
    }
    n.fila.push_back(std::move(c));
  }
  n.cv.notify_all();
}

}  // namespace

// Does not close the client of the continuous reading; a fechar() queued before it frees a port
// that both would use.
void TrocasN1500::testar(const ConfigN1500& config) {
  enfileirar(*nucleo_, Comando{Comando::Tipo::Testar, 0, 0, config});
}

void TrocasN1500::abrir(const ConfigN1500& config, long long sessao) {
  enfileirar(*nucleo_, Comando{Comando::Tipo::Abrir, 0, sessao, config});
}

// Asks for one reading; a continuous one takes repeated calls. The worker uses whatever client is
// open and does not compare sessao with it.
void TrocasN1500::ler(long long sessao) {
  enfileirar(*nucleo_, Comando{Comando::Tipo::Ler, 0, sessao, {}});
}

// Works in two steps: readings and openings already queued or running are cut at once, while the
// closing itself waits for its turn in the queue.
void TrocasN1500::fechar() { enfileirar(*nucleo_, Comando{Comando::Tipo::Fechar, 0, 0, {}}); }

// Returns at once and drops waiting commands without results. The worker then finishes its current
// step, and encerrado() follows through receber_fim().
void TrocasN1500::encerrar() {
  nucleo_->encerrando = true;
  {
    std::lock_guard t(nucleo_->m);
    nucleo_->parar = true;
    nucleo_->fila.clear();
  }
  nucleo_->cv.notify_all();
}

// Runs in the thread of this object, from the last call the worker posts. The join lets the
// destructor return early, and encerrado_ is set before the signal so that slots already see it.
void TrocasN1500::receber_fim() {
  if (thread_.joinable()) thread_.join();  // it has just ended
  encerrado_ = true;
  Q_EMIT encerrado();
}

}  // namespace korva::diagnostico_n1500
