/*
 * Carries an update from check to installer as a chain of callbacks: each blocking hook runs on a
 * detached thread, and its outcome is queued back to the application's thread, where the next step
 * is chosen. The flag em_processamento_ is raised when a chain starts and cleared where it ends,
 * so a second check is turned away meanwhile. Workers receive copies of the hooks and the
 * manifest, and this object's fields are touched only in the queued callbacks. Because a test can
 * begin between two steps, ensaio_ativo is asked again before each one that leads to closing the
 * program. An installation held back that way waits in adiada_ until ensaio_salvo.
 */
#include "screens/fluxo_atualizacao.h"

#include <QCoreApplication>
#include <QTimer>
#include <thread>

#include "base/paleta.h"
#include "platform/plataforma.h"
#include "widgets/dialogos.h"

namespace korva {

namespace at = atualizador;

namespace {

const QString TITULO = QStringLiteral("Atualizações do KDX Korva");

}  // namespace

FluxoAtualizacao::FluxoAtualizacao(QWidget* janela, Ganchos ganchos)
    : QObject(janela), janela_(janela), g_(std::move(ganchos)) {
  // The default hooks capture this copy, not the object: they run on workers that may still be
  // busy after the window is destroyed.
  const QString instalada = g_.versao_instalada;
  if (!g_.consultar) g_.consultar = [instalada] { return at::consultar_atualizacao(instalada); };
  if (!g_.baixar)
    g_.baixar = [parar = parar_](const at::ManifestoAtualizacao& m, const at::Progresso& p) {
      // The lambda owns a share of the flag, so the raw pointer passed here stays valid for the
      // whole download even if this object dies first.
      return at::baixar_instalador(m, p, at::PRAZO_DOWNLOAD_MS, parar.get());
    };
  if (!g_.preparar)
    g_.preparar = [instalada](const QString& instalador, const QString& versao) {
      return at::preparar_instalacao(instalador, instalada, versao);
    };
  if (!g_.iniciar) g_.iniciar = [](const at::Agendamento& a) { at::iniciar_instalacao(a); };
  // Without this hook no test is ever considered active. It must be callable, since later steps
  // call it without checking; fechar_aplicativo gets no default and is checked before use.
  if (!g_.ensaio_ativo) g_.ensaio_ativo = [] { return false; };
}

// Only raises the flag and does not wait: the workers are detached, and their queued outcomes are
// dropped by the QPointer check.
FluxoAtualizacao::~FluxoAtualizacao() { parar_->store(true); }

void FluxoAtualizacao::definir_linha_status(QLabel* linha) {
  linha_ = linha;
  if (linha_) {
    // The status can contain the version text from the manifest; plain text keeps Qt from reading
    // it as markup.
    linha_->setTextFormat(Qt::PlainText);
    // A status set before the label existed is written now, so a label that appears late still
    // shows the current step.
    if (!status_.isEmpty()) definir_status(status_, cor_.toLatin1().constData());
  }
}

void FluxoAtualizacao::definir_status(const QString& texto, const char* cor) {
  // Text and colour are kept even without a label, for status(), cor_status() and a label attached
  // later.
  status_ = texto;
  cor_ = QString::fromLatin1(cor);
  if (linha_) {
    linha_->setText(texto);
    linha_->setStyleSheet(QStringLiteral("color: %1;").arg(cor_));
  }
}

// The job runs on the worker and returns a second function, which runs on the application's
// thread. The job must catch its own exceptions, because one that leaves a std::thread ends the
// process. Only the pointer `nome` is captured, so callers pass string literals, which outlive the
// thread.
void FluxoAtualizacao::em_segundo_plano(const char* nome,
                                        std::function<std::function<void()>()> trabalho) {
  QPointer<FluxoAtualizacao> eu(this);
  // A background thread: it never keeps the program from closing; its outcome is dropped when
  // the window is gone.
  std::thread([eu, nome, trabalho = std::move(trabalho)]() mutable {
    plataforma::nomear_thread(nome);
    std::function<void()> depois = trabalho();
    // The call is posted to the application object because this one may already be gone. The
    // pointer is tested when the call runs, on the thread that owns the window, not when it is
    // posted.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [eu, depois = std::move(depois)] {
          if (eu) depois();
        },
        Qt::QueuedConnection);
  }).detach();
}

void FluxoAtualizacao::verificar_atualizacoes_ui(bool silencioso) {
  if (em_processamento_) {
    if (!silencioso)
      avisar(janela_, TITULO,
             QStringLiteral("Já existe uma verificação ou instalação em andamento."),
             TipoDialogo::Informacao);
    return;
  }
  em_processamento_ = true;
  definir_status(QStringLiteral("Verificando atualizações..."), COR_AMARELO);
  auto consultar = g_.consultar;
  em_segundo_plano("KDX-Consulta-Atualizacao", [this, consultar, silencioso]() {
    std::optional<at::ManifestoAtualizacao> m;
    std::optional<QString> erro;
    // Errors are turned into text here and travel as a value, since an exception cannot pass to
    // the other thread by itself.
    try {
      m = consultar();
    } catch (const at::AtualizacaoErro& e) {
      erro = e.mensagem();
    } catch (const std::exception& e) {
      erro = QString::fromUtf8(e.what());
    }
    return std::function<void()>(
        [this, m, erro, silencioso] { ao_consultar(m, erro, silencioso); });
  });
}

// An error wins, an empty manifest means the installed version is current, and otherwise the
// version is offered. `silencioso` suppresses the dialogs of the first two outcomes only: a new
// version is offered even by the silent check.
void FluxoAtualizacao::ao_consultar(std::optional<at::ManifestoAtualizacao> manifesto,
                                    std::optional<QString> erro, bool silencioso) {
  if (erro) {
    em_processamento_ = false;
    definir_status(QStringLiteral("Servidor de atualizações indisponível."), COR_LARANJA);
    if (!silencioso)
      avisar(janela_, TITULO,
             QStringLiteral("Não foi possível verificar atualizações agora.\n\n%1").arg(*erro));
    return;
  }
  if (!manifesto) {
    em_processamento_ = false;
    definir_status(QStringLiteral("KDX Korva v%1 está atualizado.").arg(g_.versao_instalada),
                   COR_VERDE);
    if (!silencioso)
      avisar(
          janela_, TITULO,
          QStringLiteral("Você já está usando a versão mais recente: %1.").arg(g_.versao_instalada),
          TipoDialogo::Informacao);
    return;
  }
  definir_status(QStringLiteral("Nova versão disponível: %1").arg(manifesto->versao), COR_AMARELO);
  oferecer(*manifesto);
}

void FluxoAtualizacao::oferecer(const at::ManifestoAtualizacao& m) {
  QString texto = QStringLiteral("KDX Korva v%1 está disponível.").arg(m.versao);
  if (!m.notas.isEmpty()) {
    texto += QStringLiteral("\n");
    for (const QString& nota : m.notas) texto += QStringLiteral("\n• ") + nota;
  }
  texto += QStringLiteral("\n\nDeseja baixar e instalar agora?");
  // The flag stays raised while the question is open, so another check cannot start behind it.
  if (!perguntar(janela_, QStringLiteral("Atualização disponível"), texto)) {
    em_processamento_ = false;
    definir_status(QStringLiteral("Versão %1 disponível para instalar depois.").arg(m.versao),
                   COR_AMARELO);
    return;
  }
  // Nothing has been downloaded yet, so the version is not put in adiada_: saving the test will
  // not bring this offer back, and a new check is needed.
  if (g_.ensaio_ativo()) {
    em_processamento_ = false;
    avisar(janela_, QStringLiteral("Atualização bloqueada"),
           QStringLiteral("Finalize ou cancele o ensaio atual antes de atualizar o KDX Korva."));
    return;
  }
  baixar(m);
}

void FluxoAtualizacao::baixar(const at::ManifestoAtualizacao& m) {
  em_processamento_ = true;
  // Matches the 0% written next, so a first report of 0 is not shown again.
  ultimo_percentual_ = 0;
  definir_status(QStringLiteral("Baixando a versão %1: 0%").arg(m.versao), COR_AMARELO);
  QPointer<FluxoAtualizacao> eu(this);
  // This local copy hides the method of the same name: the call inside the worker runs the hook,
  // not this function again.
  auto baixar = g_.baixar;
  em_segundo_plano("KDX-Atualizador", [this, eu, m, baixar]() {
    // Each whole percent is shown once; the reports come from this worker.
    auto progresso = [eu, versao = m.versao](std::int64_t recebidos, std::int64_t esperados) {
      // Multiplying first keeps the integer division from giving 0: 5,000,000 of 20,000,000 bytes
      // gives 25. An expected size of 0 is replaced by 1 to avoid dividing by zero.
      const int p = static_cast<int>(recebidos * 100 / std::max<std::int64_t>(esperados, 1));
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [eu, versao, p] {
            // The comparison is made on the application's thread, where ultimo_percentual_ lives.
            // Reports that arrive after the chain has ended are ignored and cannot overwrite its
            // final status.
            if (!eu || !eu->em_processamento_ || p == eu->ultimo_percentual_) return;
            eu->ultimo_percentual_ = p;
            eu->definir_status(QStringLiteral("Baixando a versão %1: %2%").arg(versao).arg(p),
                               COR_AMARELO);
          },
          Qt::QueuedConnection);
    };
    try {
      const QString instalador = baixar(m, progresso);
      return std::function<void()>([this, m, instalador] { ao_baixar(m, instalador); });
    } catch (const at::AtualizacaoErro& e) {
      return std::function<void()>([this, msg = e.mensagem()] { falhar(msg); });
    } catch (const std::exception& e) {
      return std::function<void()>([this, msg = QString::fromUtf8(e.what())] { falhar(msg); });
    }
  });
}

void FluxoAtualizacao::ao_baixar(const at::ManifestoAtualizacao& m, const QString& instalador) {
  // A test may have begun while the installer came: it stays, verified, for after the save.
  if (g_.ensaio_ativo()) {
    adiar(m);
    return;
  }
  definir_status(QStringLiteral("Download verificado. Criando backup de segurança..."),
                 COR_AMARELO);
  auto preparar = g_.preparar;
  em_segundo_plano("KDX-Atualizador", [this, m, instalador, preparar]() {
    try {
      const at::Agendamento a = preparar(instalador, m.versao);
      return std::function<void()>([this, m, a] { ao_preparar(m, a); });
    } catch (const at::AtualizacaoErro& e) {
      return std::function<void()>([this, msg = e.mensagem()] { falhar(msg); });
    } catch (const std::exception& e) {
      return std::function<void()>([this, msg = QString::fromUtf8(e.what())] { falhar(msg); });
    }
  });
}

void FluxoAtualizacao::ao_preparar(const at::ManifestoAtualizacao& m, const at::Agendamento& a) {
  if (g_.ensaio_ativo()) {
    adiar(m);
    return;
  }
  em_processamento_ = false;
  definir_status(QStringLiteral("Atualização pronta para instalar."), COR_VERDE);
  avisar(janela_, QStringLiteral("Atualização pronta"),
         QStringLiteral("O backup foi criado com segurança em:\n%1\n\nO KDX Korva será fechado, "
                        "atualizado e aberto novamente. O Windows poderá pedir confirmação de "
                        "administrador.")
             .arg(a.backup),
         TipoDialogo::Informacao);
  // The last look: the script starts only when the program really closes now.
  if (g_.ensaio_ativo()) {
    adiar(m);
    return;
  }
  // This step runs on the application's thread, not in a worker. The close request comes after it,
  // so a failed start leaves the program open.
  try {
    g_.iniciar(a);
  } catch (const at::AtualizacaoErro& e) {
    falhar(e.mensagem());
    return;
  }
  if (g_.fechar_aplicativo) g_.fechar_aplicativo();
}

void FluxoAtualizacao::adiar(const at::ManifestoAtualizacao& m) {
  // The chain ends here; with the flag still raised, ensaio_salvo would refuse to offer the
  // version.
  em_processamento_ = false;
  adiada_ = m;
  definir_status(
      QStringLiteral("Versão %1 baixada: a instalação fica para depois do ensaio.").arg(m.versao),
      COR_AMARELO);
}

void FluxoAtualizacao::ensaio_salvo() {
  if (!adiada_) return;
  // After the save has finished (its own dialogs first).
  QTimer::singleShot(0, this, [this] {
    // Things may have changed since the timer was set: two saves in a row queue two calls, and the
    // second finds adiada_ already empty.
    if (!adiada_ || em_processamento_) return;
    const at::ManifestoAtualizacao m = *adiada_;
    // Another test is already active, so adiada_ is left as it is and the next save tries again.
    if (g_.ensaio_ativo()) return;
    // Emptied before asking, so a "no" is final for later saves; m is a copy and remains usable.
    // If a test becomes active during the question, adiar stores it again.
    adiada_.reset();
    em_processamento_ = true;
    const bool sim = perguntar(janela_, QStringLiteral("Atualização disponível"),
                               QStringLiteral("KDX Korva v%1 já foi baixado e verificado.\n\n"
                                              "Deseja instalar agora?")
                                   .arg(m.versao));
    if (!sim) {
      em_processamento_ = false;
      definir_status(QStringLiteral("Versão %1 disponível para instalar depois.").arg(m.versao),
                     COR_AMARELO);
      return;
    }
    if (g_.ensaio_ativo()) {
      adiar(m);
      return;
    }
    baixar(m);  // the verified installer is reused, not downloaded again
  });
}

void FluxoAtualizacao::falhar(const QString& mensagem) {
  // Common end for errors in the download, the backup and the installer start; clearing the flag
  // lets the operator try again.
  em_processamento_ = false;
  definir_status(QStringLiteral("Servidor de atualizações indisponível."), COR_LARANJA);
  avisar(janela_, TITULO,
         QStringLiteral("Não foi possível verificar atualizações agora.\n\n%1").arg(mensagem));
}

}  // namespace korva
