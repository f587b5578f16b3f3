// The journal of runs as the test screen's controller drives it: every run that started is there
// with how it ended and every sample as it was taken, whatever became of the run.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "run/controlador_ensaio.h"
#include "run/diario_execucao.h"
#include "storage/banco.h"
#include "storage/diario_ensaios.h"

namespace korva {
namespace {

// A press whose indicator answers with a new reading at each loop pass.
struct PrensaFalsa {
  double agora = 100.0;
  bool online = true;
  long long seq = 0;
  double carga = 0.0;
  int registro = 0;

  SnapshotN1500 snapshot() const {
    SnapshotN1500 s;
    s.online = online;
    if (!online) {
      s.erro = QStringLiteral("Timeout na leitura do N1500.");
      return s;
    }
    s.erro.clear();
    s.valor_tf = carga;
    s.bruto_int16 = registro;
    s.bruto_uint16 = registro & 0xFFFF;
    s.seq = seq;
    s.sample_time = agora;
    return s;
  }
  // The next reading: `tf` on the indicator, its raw register with two decimal places.
  void ler(double tf) {
    agora += 0.2;
    ++seq;
    carga = tf;
    registro = static_cast<int>(tf * 100.0 + 0.5);
  }
};

struct Amostrado {
  double carga;
  int registro;
};

class DiarioExecucaoTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    banco::definir_caminho_banco(dir_.filePath("kdx_ensaios.db"));
    banco::criar_banco();
    FontesEnsaio f;
    f.relogio = [this] { return prensa_.agora; };
    f.snapshot = [this] { return prensa_.snapshot(); };
    ConfigControladorEnsaio c;
    c.caminho_automacao = dir_.filePath("automacao_ensaio.json");
    controlador_ = std::make_unique<ControladorEnsaio>(f, c);
    controlador_->ligar_diario(std::make_unique<diario::GravadorDiario>(banco::caminho_banco()));
  }
  void TearDown() override {
    controlador_.reset();
    banco::definir_caminho_banco({});
  }

 public:
  void abrir(const QString& numero) {
    DadosEnsaio d;
    d.tipo = QStringLiteral("CP 10x20");
    d.numero = numero;
    d.cliente = QStringLiteral("Construtora Alfa");
    d.obra = QStringLiteral("Edifício Sol");
    d.lote = QStringLiteral("L-7");
    d.operador = QStringLiteral("Maria");
    controlador_->abrir_ensaio(d, numero);
  }
  // A start, then `cargas` read one per loop pass; what the run took is kept for the checks.
  std::vector<Amostrado> rodar(const std::vector<double>& cargas) {
    prensa_.ler(0.0);
    controlador_->iniciar_ensaio();
    EXPECT_TRUE(controlador_->execucao().estado().ensaio_ativo);
    std::vector<Amostrado> r;
    for (double c : cargas) {
      if (!controlador_->execucao().estado().ensaio_ativo) break;
      prensa_.ler(c);
      controlador_->execucao().passo();
      r.push_back({c, prensa_.registro});
    }
    return r;
  }
  void esvaziar() { controlador_->diario()->gravador().esvaziar(); }

  QTemporaryDir dir_;
  PrensaFalsa prensa_;
  std::unique_ptr<ControladorEnsaio> controlador_;
};

// A ramp to 20 tf and a drop: the run detects the rupture and ends by itself.
std::vector<double> rampa_ate_ruptura() {
  std::vector<double> c;
  for (int i = 1; i <= 40; ++i) c.push_back(i * 0.5);
  for (int i = 0; i < 12; ++i) c.push_back(12.0);
  return c;
}

void conferir_amostras(long long entrada, const std::vector<Amostrado>& esperadas,
                       const std::vector<double>& tempos_da_execucao) {
  const auto lidas = diario::buscar_amostras(entrada);
  ASSERT_EQ(lidas.size(), esperadas.size());
  for (std::size_t i = 0; i < lidas.size(); ++i) {
    SCOPED_TRACE("amostra " + std::to_string(i));
    EXPECT_DOUBLE_EQ(lidas[i].carga_tf, esperadas[i].carga);
    EXPECT_EQ(lidas[i].registro, esperadas[i].registro);
    // The run's own time of that sample (its history starts with the point 0).
    EXPECT_DOUBLE_EQ(lidas[i].tempo_s, tempos_da_execucao.at(i + 1));
  }
}

TEST_F(DiarioExecucaoTeste, SalvoInvalidadoECanceladoFicamComSeuMotivoECadaAmostra) {
  // Saved after the rupture.
  abrir(QStringLiteral("CP-1"));
  const auto salvo = rodar(rampa_ate_ruptura());
  ASSERT_FALSE(controlador_->execucao().estado().ensaio_ativo);
  const auto tempos_salvo = controlador_->execucao().estado().historico_tempo;
  controlador_->marcar_salvo(41);

  // Invalidated: the link is lost in the middle of the ramp.
  abrir(QStringLiteral("CP-2"));
  const auto invalidado = rodar({1.0, 2.0, 3.0, 4.0});
  const auto tempos_invalidado = controlador_->execucao().estado().historico_tempo;
  prensa_.online = false;
  controlador_->execucao().passo();
  ASSERT_TRUE(controlador_->execucao().estado().ensaio_invalidado);
  // No path saves an invalidated run, and a save announced anyway does not turn it saved.
  EXPECT_FALSE(controlador_->execucao().vista().salvar_habilitado);
  controlador_->marcar_salvo(42);
  prensa_.online = true;

  // Cancelled: "← NOVO" during the run.
  abrir(QStringLiteral("CP-3"));
  const auto cancelado = rodar({1.5, 3.0});
  const auto tempos_cancelado = controlador_->execucao().estado().historico_tempo;
  controlador_->voltar_novo_ensaio();
  esvaziar();

  const auto entradas = diario::listar_entradas();
  ASSERT_EQ(entradas.size(), 3u);
  // Newest first.
  const auto& e_cancelado = entradas[0];
  const auto& e_invalidado = entradas[1];
  const auto& e_salvo = entradas[2];

  EXPECT_EQ(e_salvo.motivo, "SALVO");
  EXPECT_EQ(e_salvo.ensaio_salvo_id, 41);
  EXPECT_EQ(e_salvo.identificacao.numero_amostra, "CP-1");
  EXPECT_EQ(e_salvo.identificacao.tipo_amostra, "CP 10x20");
  EXPECT_EQ(e_salvo.identificacao.cliente, "Construtora Alfa");
  EXPECT_EQ(e_salvo.identificacao.obra, "Edifício Sol");
  EXPECT_EQ(e_salvo.identificacao.lote_traco, "L-7");
  EXPECT_EQ(e_salvo.identificacao.operador, "Maria");
  EXPECT_EQ(e_salvo.identificacao.modo_ensaio, "rapido");
  EXPECT_FALSE(e_salvo.fim.isEmpty());
  EXPECT_LE(e_salvo.inicio, e_salvo.fim);
  conferir_amostras(e_salvo.id, salvo, tempos_salvo);

  EXPECT_EQ(e_invalidado.motivo, "INVALIDADO");
  EXPECT_EQ(e_invalidado.detalhe, "Timeout na leitura do N1500.");
  EXPECT_FALSE(e_invalidado.ensaio_salvo_id);
  conferir_amostras(e_invalidado.id, invalidado, tempos_invalidado);

  EXPECT_EQ(e_cancelado.motivo, "CANCELADO");
  conferir_amostras(e_cancelado.id, cancelado, tempos_cancelado);

  // Nothing of the journal ever becomes a saved test.
  sql::Conexao c = banco::conectar();
  auto n = c.preparar("SELECT COUNT(*) FROM ensaios");
  ASSERT_TRUE(n.passo());
  EXPECT_EQ(n.inteiro(0), 0);
}

TEST_F(DiarioExecucaoTeste, ResultadoDeixadoSemSalvarEOuReiniciadoFicaCancelado) {
  struct Caso {
    const char* nome;
    std::function<void(DiarioExecucaoTeste&)> deixar;
  };
  const std::vector<Caso> casos = {
      {"outra tela depois da ruptura",
       [](DiarioExecucaoTeste& t) { t.controlador_->parar_silenciosamente(); }},
      {"outra tela durante o ensaio",
       [](DiarioExecucaoTeste& t) {
         t.abrir(QStringLiteral("B"));
         t.rodar({1.0});
         t.controlador_->parar_silenciosamente();
       }},
      {"▶ INICIAR de novo sobre o resultado", [](DiarioExecucaoTeste& t) { t.rodar({1.0}); }},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::size_t antes = diario::listar_entradas().size();
    abrir(QStringLiteral("A"));
    rodar(rampa_ate_ruptura());
    ASSERT_FALSE(controlador_->execucao().estado().ensaio_ativo);
    caso.deixar(*this);
    esvaziar();
    const auto entradas = diario::listar_entradas();
    ASSERT_GT(entradas.size(), antes);
    // The finished run, the first of this case: given up as soon as it was left.
    const auto& deixada = entradas[entradas.size() - antes - 1];
    EXPECT_EQ(deixada.identificacao.numero_amostra, "A");
    EXPECT_EQ(deixada.motivo, "CANCELADO");
    controlador_->voltar_novo_ensaio();
  }
  esvaziar();
  for (const auto& e : diario::listar_entradas())
    EXPECT_FALSE(e.motivo.isNull()) << "entrada " << e.id;
}

TEST_F(DiarioExecucaoTeste, ProgramaFechadoDuranteOEnsaioDeixaAEntradaAbandonada) {
  abrir(QStringLiteral("CP-9"));
  const auto amostras = rodar({1.0, 2.0, 3.0});
  controlador_.reset();  // the window closing: the controller goes with its journal
  const auto entradas = diario::listar_entradas();
  ASSERT_EQ(entradas.size(), 1u);
  EXPECT_EQ(entradas[0].motivo, "ABANDONADO");
  EXPECT_FALSE(entradas[0].fim.isEmpty());
  EXPECT_EQ(entradas[0].amostras, static_cast<long long>(amostras.size()));
}

}  // namespace
}  // namespace korva
