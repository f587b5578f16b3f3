// The update flow as the operator meets it: the status line, the dialogs and their order, with
// the blocking steps (query, download, backup, launch) behind seams that record what was asked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QWidget>
#include <atomic>

#include "base/paleta.h"
#include "screens/fluxo_atualizacao.h"
#include "support/dialogos_teste.h"

namespace korva {
namespace {

namespace at = atualizador;

// With KORVA_CAPTURAS set, the dialog as the operator sees it.
void capturar_dialogo(const PedidoDialogo& p, const char* nome) {
  const QString pasta = qEnvironmentVariable("KORVA_CAPTURAS");
  if (pasta.isEmpty()) return;
  // Built from the recorded request just for the picture. It is shown without waiting for an
  // answer, and one pass of the event loop lets it lay out and paint before the grab.
  DialogoKorva dialogo(nullptr, p);
  dialogo.show();
  QCoreApplication::processEvents();
  dialogo.grab().save(pasta + "/" + nome + ".png");
}

// Runs the event loop while waiting, since results coming from a worker reach the flow's thread
// through it; a plain sleep would never deliver them. A condition already true returns at once.
bool esperar(const std::function<bool()>& f, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!f() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  // Asked once more after the loop, so a condition met during the last pass still counts and a
  // timeout returns false.
  return f();
}

at::ManifestoAtualizacao manifesto(int notas = 2) {
  at::ManifestoAtualizacao m;
  m.versao = "1.3.0";
  // Exactly 3 MiB, so the fake download, which steps by 1 MiB, reports 0, 1, 2 and 3 MiB and ends
  // on the full size.
  m.tamanho_bytes = 3 * 1024 * 1024;
  for (int i = 1; i <= notas; ++i) m.notas << QStringLiteral("Nota %1").arg(i);
  return m;
}

// A flow over fakes: what each step was asked, and a test that can start at any moment.
struct Bancada {
  QWidget janela;
  QLabel linha;
  // Atomic because durante_download sets it on the download's worker while the flow asks
  // ensaio_ativo.
  std::atomic<bool> ativo{false};
  std::function<void()> durante_download;
  std::optional<at::ManifestoAtualizacao> oferta = manifesto();
  // A text here makes the matching step throw AtualizacaoErro with it; empty lets the step
  // succeed. The hooks read these at call time, so a test can change them between two checks on
  // the same bench.
  std::optional<QString> erro_consulta, erro_download, erro_inicio;
  std::atomic<int> consultas{0}, downloads{0};
  int preparos = 0, inicios = 0, fechamentos = 0;
  std::vector<QString> status;
  FluxoAtualizacao* fluxo = nullptr;

  Bancada() {
    FluxoAtualizacao::Ganchos g;
    g.versao_instalada = "1.2.3";
    g.ensaio_ativo = [this] { return ativo.load(); };
    g.fechar_aplicativo = [this] { ++fechamentos; };
    g.consultar = [this]() -> std::optional<at::ManifestoAtualizacao> {
      ++consultas;
      if (erro_consulta) throw at::AtualizacaoErro(*erro_consulta);
      return oferta;
    };
    g.baixar = [this](const at::ManifestoAtualizacao& m, const at::Progresso& p) {
      ++downloads;
      // Runs before the first progress report, so a test started here is already active when the
      // download ends.
      if (durante_download) durante_download();
      for (std::int64_t r = 0; r <= m.tamanho_bytes; r += 1024 * 1024) p(r, m.tamanho_bytes);
      // Thrown after the progress has reached the full size, as when a complete file fails its
      // check.
      if (erro_download) throw at::AtualizacaoErro(*erro_download);
      return QStringLiteral("/app/atualizacoes/KDX_Korva_Setup_1.3.0.exe");
    };
    g.preparar = [this](const QString& instalador, const QString& versao) {
      ++preparos;
      // The path must be the one baixar returned and the version the one offered, so every test
      // that gets this far also checks what is handed from step to step.
      EXPECT_EQ(instalador, "/app/atualizacoes/KDX_Korva_Setup_1.3.0.exe");
      EXPECT_EQ(versao, "1.3.0");
      return at::Agendamento{"/app/backups/pre_update_1.2.3_para_1.3.0_x.zip",
                             "/app/atualizacoes/aplicar_1.3.0.cmd"};
    };
    g.iniciar = [this](const at::Agendamento&) {
      // Counted before the possible throw: inicios holds attempts, including the failed ones.
      ++inicios;
      if (erro_inicio) throw at::AtualizacaoErro(*erro_inicio);
    };
    fluxo = new FluxoAtualizacao(&janela, std::move(g));
    fluxo->definir_linha_status(&linha);
  }
  // Relies on verificar_atualizacoes_ui marking the flow busy before it returns; otherwise this
  // wait could end before the work had begun. Returns false if the flow is still busy after five
  // seconds.
  bool ocioso() {
    return esperar([this] { return !fluxo->atualizacao_em_processamento(); });
  }
};

TEST(FluxoAtualizacao, VerificacaoSilenciosaSemNovidadeOuSemServidorNaoAbreDialogo) {
  teste::RoteiroDialogos dialogos;
  Bancada b;
  b.oferta.reset();
  b.fluxo->verificar_atualizacoes_ui(true);
  // Read before any event is processed, so the text must be set within the call itself.
  EXPECT_EQ(b.linha.text(), "Verificando atualizações...");
  ASSERT_TRUE(b.ocioso());
  EXPECT_EQ(b.linha.text(), "KDX Korva v1.2.3 está atualizado.");
  EXPECT_EQ(b.fluxo->cor_status(), COR_VERDE);
  EXPECT_EQ(b.linha.textFormat(), Qt::PlainText);

  // In a silent check a failure shows only on the status line, in orange; the cause is kept for
  // the check asked by the button.
  b.erro_consulta = "O servidor não retornou um JSON válido.";
  b.fluxo->verificar_atualizacoes_ui(true);
  ASSERT_TRUE(b.ocioso());
  EXPECT_EQ(b.linha.text(), "Servidor de atualizações indisponível.");
  EXPECT_EQ(b.fluxo->cor_status(), COR_LARANJA);
  EXPECT_TRUE(dialogos.pedidos().empty());

  // Asked by the button, each outcome is said.
  b.fluxo->verificar_atualizacoes_ui(false);
  ASSERT_TRUE(b.ocioso());
  // With the error cleared and still no offer, the second check by the button ends in "already the
  // latest version", giving two dialogs in all.
  b.erro_consulta.reset();
  b.fluxo->verificar_atualizacoes_ui(false);
  ASSERT_TRUE(b.ocioso());
  ASSERT_EQ(dialogos.pedidos().size(), 2u);
  EXPECT_EQ(dialogos.pedidos()[0].texto,
            "Não foi possível verificar atualizações agora.\n\nO servidor não retornou um JSON "
            "válido.");
  EXPECT_EQ(dialogos.pedidos()[0].titulo, "Atualizações do KDX Korva");
  EXPECT_EQ(dialogos.pedidos()[1].texto, "Você já está usando a versão mais recente: 1.2.3.");
}

TEST(FluxoAtualizacao, SegundaVerificacaoDuranteAPrimeiraERecusada) {
  teste::RoteiroDialogos dialogos;
  Bancada b;
  b.oferta.reset();
  b.fluxo->verificar_atualizacoes_ui(true);
  // No event is processed between these calls, so the first check is still in progress when the
  // others arrive. This one was asked by the operator and gets the refusal; neither reaches the
  // query.
  b.fluxo->verificar_atualizacoes_ui(false);
  b.fluxo->verificar_atualizacoes_ui(true);  // silent: not even the information
  ASSERT_TRUE(b.ocioso());
  ASSERT_EQ(dialogos.pedidos().size(), 1u);
  EXPECT_EQ(dialogos.pedidos()[0].texto, "Já existe uma verificação ou instalação em andamento.");
  EXPECT_EQ(dialogos.pedidos()[0].tipo, TipoDialogo::Informacao);
  EXPECT_EQ(b.consultas.load(), 1);
}

TEST(FluxoAtualizacao, NovaVersaoRecusadaOuBloqueadaPorEnsaioNaoBaixaNada) {
  teste::RoteiroDialogos dialogos({0});  // "Não"
  Bancada b;
  b.oferta = manifesto(8);
  b.fluxo->verificar_atualizacoes_ui(true);  // the silent check asks too
  ASSERT_TRUE(b.ocioso());
  ASSERT_EQ(dialogos.pedidos().size(), 1u);
  EXPECT_EQ(dialogos.pedidos()[0].titulo, "Atualização disponível");
  EXPECT_EQ(dialogos.pedidos()[0].texto,
            "KDX Korva v1.3.0 está disponível.\n\n• Nota 1\n• Nota 2\n• Nota 3\n• Nota 4\n• Nota "
            "5\n• Nota 6\n• Nota 7\n• Nota 8\n\nDeseja baixar e instalar agora?");
  EXPECT_EQ(b.linha.text(), "Versão 1.3.0 disponível para instalar depois.");
  capturar_dialogo(dialogos.pedidos()[0], "atualizacao_disponivel");

  // Without notes the question goes straight from the version to "Deseja baixar", with no empty
  // list between.
  b.oferta = manifesto(0);
  // The running test does not suppress the question: the refusal comes only after "Sim". That
  // makes three dialogs here, the first question, the second question and the block, and no
  // download.
  b.ativo = true;
  dialogos.responder(1);  // "Sim"
  b.fluxo->verificar_atualizacoes_ui(false);
  ASSERT_TRUE(b.ocioso());
  ASSERT_EQ(dialogos.pedidos().size(), 3u);
  EXPECT_EQ(dialogos.pedidos()[1].texto,
            "KDX Korva v1.3.0 está disponível.\n\nDeseja baixar e instalar agora?");
  EXPECT_EQ(dialogos.pedidos()[2].titulo, "Atualização bloqueada");
  EXPECT_EQ(dialogos.pedidos()[2].texto,
            "Finalize ou cancele o ensaio atual antes de atualizar o KDX Korva.");
  EXPECT_EQ(b.downloads.load(), 0);
  EXPECT_EQ(b.fechamentos, 0);
}

TEST(FluxoAtualizacao, AceitaBaixaComProgressoFazBackupIniciaEFecha) {
  teste::RoteiroDialogos dialogos({1});  // "Sim"
  Bancada b;
  std::vector<QString> vistos;
  b.fluxo->verificar_atualizacoes_ui(false);
  ASSERT_TRUE(esperar([&] {
    // Keeps each new text the line shows between turns of the event loop, dropping repeats, so the
    // progress text can be looked for after the flow has moved on.
    if (vistos.empty() || vistos.back() != b.linha.text()) vistos.push_back(b.linha.text());
    return b.fechamentos > 0;
  }));
  EXPECT_EQ(b.preparos, 1);
  EXPECT_EQ(b.inicios, 1);
  EXPECT_EQ(b.linha.text(), "Atualização pronta para instalar.");
  EXPECT_FALSE(b.fluxo->atualizacao_em_processamento());
  ASSERT_EQ(dialogos.pedidos().size(), 2u);
  // The information comes after the backup, whose path it quotes, and before the launch and the
  // close.
  EXPECT_EQ(dialogos.pedidos()[1].titulo, "Atualização pronta");
  EXPECT_EQ(dialogos.pedidos()[1].texto,
            "O backup foi criado com segurança em:\n/app/backups/pre_update_1.2.3_para_1.3.0_x.zip"
            "\n\nO KDX Korva será fechado, atualizado e aberto novamente. O Windows poderá pedir "
            "confirmação de administrador.");
  EXPECT_NE(std::find(vistos.begin(), vistos.end(), "Baixando a versão 1.3.0: 0%"), vistos.end());
  capturar_dialogo(dialogos.pedidos()[1], "atualizacao_pronta");
}

TEST(FluxoAtualizacao, FalhaDoDownloadOuDoInicioEAvisadaMesmoNaVerificacaoSilenciosa) {
  // The two failures fall at different points: the download fails right after the question, the
  // launch only after the backup and the "ready" information. Hence two dialogs in one round and
  // three in the other, the warning being the last in both.
  for (const bool no_inicio : {false, true}) {
    SCOPED_TRACE(no_inicio);
    teste::RoteiroDialogos dialogos({1});  // "Sim"
    Bancada b;
    if (no_inicio)
      b.erro_inicio = "Não foi possível iniciar o instalador: acesso negado";
    else
      b.erro_download = "A verificação SHA-256 do instalador falhou.";
    // Silent only covers the check. Once the operator has said "Sim", a failure is told.
    b.fluxo->verificar_atualizacoes_ui(true);
    ASSERT_TRUE(esperar([&] { return dialogos.pedidos().size() >= (no_inicio ? 3u : 2u); }));
    ASSERT_TRUE(b.ocioso());
    EXPECT_EQ(dialogos.pedidos().back().texto,
              "Não foi possível verificar atualizações agora.\n\n" +
                  (no_inicio ? *b.erro_inicio : *b.erro_download));
    EXPECT_EQ(b.linha.text(), "Servidor de atualizações indisponível.");
    EXPECT_EQ(b.fechamentos, 0);
  }
}

// A test that starts while the installer downloads holds the installation back: the verified
// installer stays, nothing is backed up or started, the program does not close, and the question
// comes back once the test is saved.
TEST(FluxoAtualizacao, EnsaioQueComecaDuranteODownloadAdiaAteSalvar) {
  teste::RoteiroDialogos dialogos({1});  // "Sim"
  Bancada b;
  b.durante_download = [&] { b.ativo = true; };  // on the download's worker
  b.fluxo->verificar_atualizacoes_ui(false);
  // A postponed installation counts as idle: the flow is not left busy while it waits for the test
  // to end.
  ASSERT_TRUE(b.ocioso());
  EXPECT_EQ(b.downloads.load(), 1);
  EXPECT_EQ(b.preparos, 0);
  EXPECT_EQ(b.inicios, 0);
  EXPECT_EQ(b.fechamentos, 0);
  EXPECT_EQ(b.linha.text(), "Versão 1.3.0 baixada: a instalação fica para depois do ensaio.");

  // Saved: asked again; "Sim" installs with the installer already there.
  b.ativo = false;
  // Cleared so that another call of baixar would not mark a test as active again and postpone the
  // installation a second time.
  b.durante_download = nullptr;
  dialogos.responder(1);
  b.fluxo->ensaio_salvo();
  ASSERT_TRUE(esperar([&] { return b.fechamentos > 0; }));
  // The first question, the question asked after saving and the "ready" information.
  ASSERT_GE(dialogos.pedidos().size(), 3u);
  EXPECT_EQ(dialogos.pedidos()[1].texto,
            "KDX Korva v1.3.0 já foi baixado e verificado.\n\nDeseja instalar agora?");
  EXPECT_EQ(b.inicios, 1);
}

// The last look comes after the "ready" information: a test begun meanwhile keeps the program
// open and the script unstarted.
TEST(FluxoAtualizacao, EnsaioQueComecaAntesDeFecharNaoDeixaIniciarNemFechar) {
  Bancada b;
  // A presenter of its own instead of the script, because the state has to change at the very
  // moment the information is shown. Questions get 1, "Sim"; the rest get their default answer.
  definir_apresentador_dialogo([&](QWidget*, const PedidoDialogo& p) {
    if (p.titulo == "Atualização pronta") b.ativo = true;
    return p.tipo == TipoDialogo::Pergunta ? 1 : p.padrao;
  });
  b.fluxo->verificar_atualizacoes_ui(false);
  // The flow may go idle for other reasons; asking for preparos as well proves it got as far as
  // the backup before stopping.
  ASSERT_TRUE(esperar([&] { return b.preparos > 0 && !b.fluxo->atualizacao_em_processamento(); }));
  EXPECT_EQ(b.inicios, 0);
  EXPECT_EQ(b.fechamentos, 0);
  // The presenter above holds a reference to b, so it is replaced while b still exists.
  teste::instalar_dialogos_de_teste();
}

}  // namespace
}  // namespace korva
