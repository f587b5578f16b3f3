#include "screens/detalhes_ensaio.h"

#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "base/familia_tipo.h"
#include "base/formato.h"
#include "base/paleta.h"
#include "reports/laudo_conjunto.h"
#include "rules/resumo_controle_cp.h"
#include "run/grafico_ensaio.h"
#include "screens/dialogo_diario_ensaios.h"
#include "storage/banco.h"
#include "storage/controle_cp_banco.h"
#include "widgets/barra_rolagem_arredondada.h"
#include "widgets/blocos.h"
#include "widgets/botao_arredondado.h"
#include "widgets/geometria_janela.h"
#include "widgets/rotulos.h"

namespace korva {

namespace {

// Plot heights in pixels, beside the data card and below it. The plot's height is fixed, so
// arranjar sets the matching one on each change of arrangement.
constexpr int ALTURA_CURVA_LARGA = 470;
constexpr int ALTURA_CURVA_ESTREITA = 320;
constexpr int QUEBRA_LARGA = 300;

// "200,0 × 100,0 × 80,0 mm"; "-" when none of the three is known.
QString dimensoes(std::optional<double> c, std::optional<double> l, std::optional<double> e) {
  if (!c && !l && !e) return QStringLiteral("-");
  // One or two unknown sizes do not hide the others: each goes through valor_tela by itself and
  // the unit stays at the end.
  return valor_tela(c, 1) + QStringLiteral(" × ") + valor_tela(l, 1) + QStringLiteral(" × ") +
         valor_tela(e, 1) + QStringLiteral(" mm");
}

}  // namespace

std::optional<DadosDetalhes> ler_detalhes_ensaio(long long id_ensaio) {
  std::optional<RegistroEnsaio> ensaio = banco::buscar_ensaio(id_ensaio);
  if (!ensaio) return std::nullopt;
  DadosDetalhes d;
  d.ensaio = std::move(*ensaio);
  if (controle_cp::eh_tipo_cp(d.ensaio.tipo_amostra))
    d.controle = controle_cp::buscar_dados_cp(id_ensaio);
  if (d.controle && d.controle->controle_estatistico)
    d.controle_lote = laudo::controle_lote(d.ensaio);
  if (familia_do_tipo(d.ensaio.tipo_amostra) == FamiliaTipo::Paver)
    d.paver = banco::buscar_paver_ensaio(id_ensaio);
  for (const PontoCurva& p : banco::buscar_pontos_ensaio(id_ensaio)) {
    if (!p.tempo_s || !p.resistencia_mpa) continue;
    d.tempos.push_back(*p.tempo_s);
    d.resistencias.push_back(*p.resistencia_mpa);
  }
  // The journal is an addition: a file whose journal cannot be read still shows its test.
  try {
    d.diario = diario::buscar_entrada_do_ensaio(id_ensaio);
  } catch (const std::exception&) {
  }
  return d;
}

std::vector<LinhaDetalhe> linhas_detalhes(const DadosDetalhes& dados) {
  const RegistroEnsaio& e = dados.ensaio;
  std::vector<LinhaDetalhe> l;
  auto add = [&l](const QString& rotulo, const QString& valor) {
    l.emplace_back(rotulo, texto_seguro(valor));
  };
  add("Amostra", e.numero_amostra);
  add("Tipo", e.tipo_amostra);
  if (dados.controle) {
    const controle_cp::DadosControleCp& c = *dados.controle;
    if (c.controle_estatistico) {
      add("Controle estatístico", "Ativo");
      add("Exemplar", c.numero_exemplar);
      add("Amostragem", c.tipo_amostragem);
      if (c.tipo_amostragem == controle_cp::AMOSTRAGEM_PARCIAL)
        add("Condição de preparo", c.condicao_preparo);
    } else {
      add("Controle estatístico", "Não utilizado");
    }
  }
  if (dados.paver && familia_do_tipo(e.tipo_amostra) == FamiliaTipo::Paver) {
    const DadosPaver& p = *dados.paver;
    add("Classe do paver", p.codigo_classe);
    add("Modelo do paver", p.modelo);
    add("Dimensões nominais C × L × E",
        dimensoes(p.comprimento_nominal_mm, p.largura_nominal_mm, p.espessura_nominal_mm));
    add("Dimensões médias C × L × E",
        dimensoes(p.comprimento_medio_mm, p.largura_media_mm, p.espessura_media_mm));
    add("Massa medida", valor_tela(p.massa_medida_g, 1, "g"));
    add("Índice de forma", valor_tela(p.indice_forma, 2));
    add("Fator p", valor_tela(p.fator_p, 2));
    add("Área da placa", valor_tela(p.area_carregamento_mm2, 2, "mm²"));
    add("Avaliação dimensional", p.dimensoes_conformes.value_or(false)
                                     ? QStringLiteral("CONFORME")
                                     : QStringLiteral("NÃO CONFORME"));
  }
  add("Cliente", e.cliente);
  add("Obra", e.obra);
  add("Lote / Traço", e.lote_traco);
  add("Nº da NF", e.numero_nf);
  add("Moldagem", e.data_moldagem);
  add("Data do ensaio", e.data_ensaio);
  add("Idade", e.idade_dias ? QStringLiteral("%1 dias").arg(*e.idade_dias) : QString());
  add("Prensa", valor_tela(e.capacidade_prensa_tf, 0, "tf"));
  add("Carga máxima", valor_tela(e.carga_max_tf, 2, "tf"));
  add("Força máxima", valor_tela(e.forca_max_kn, 1, "kN"));
  add("Resistência", valor_tela(e.resistencia_mpa, 2, "MPa"));
  add("Taxa média", valor_tela(e.taxa_media_mpa_s, 2, "MPa/s"));
  add("Tempo na faixa", valor_tela(e.percentual_tempo_faixa, 1, "%"));
  add("Operador", e.operador);
  add("Observações", e.observacoes);
  if (dados.diario) {
    const diario::EntradaDiario& d = *dados.diario;
    add("Diário: entrada", QString::number(d.id));
    add("Diário: início", data_hora_diario(d.inicio));
    add("Diário: fim", data_hora_diario(d.fim));
    add("Diário: encerramento", texto_fim_diario(d));
    add("Diário: leituras", QString::number(d.amostras));
  }
  if (dados.controle_lote) {
    // Last, under its own heading: these are the lot's figures, not this test's.
    l.emplace_back(controle_cp::TITULO_CONTROLE_LOTE, QString());
    for (const auto& [rotulo, valor] : controle_cp::resumo_controle_lote(*dados.controle_lote))
      add(rotulo, valor);
  }
  return l;
}

DetalhesEnsaio::DetalhesEnsaio(QWidget* dono, DadosDetalhes dados)
    : QWidget(dono ? dono->window() : nullptr, Qt::Window), dados_(std::move(dados)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("KDX Korva · Ensaio ID %1").arg(dados_.ensaio.id));
  preencher_fundo(this, COR_FUNDO);
  linhas_ = linhas_detalhes(dados_);

  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  area_ = criar_area_rolagem(this, Qt::ScrollBarAsNeeded);
  raiz->addWidget(area_);
  pagina_ = new QWidget(area_);
  area_->setWidget(pagina_);
  area_->viewport()->installEventFilter(this);
  grade_ = new QGridLayout(pagina_);
  grade_->setSpacing(16);

  // Header: the compact logo, the test's id and what it was.
  cabecalho_ = new QWidget(pagina_);
  auto* cab = new QHBoxLayout(cabecalho_);
  cab->setContentsMargins(0, 0, 0, 0);
  cab->setSpacing(16);
  cab->addWidget(criar_logo_compacto(cabecalho_, 105, 42), 0, Qt::AlignVCenter);
  auto* titulos = new QVBoxLayout;
  titulos->setSpacing(2);
  titulos->addWidget(rotulo(cabecalho_, QStringLiteral("ENSAIO ID %1").arg(dados_.ensaio.id),
                            fonte(18, true), COR_TEXTO));
  QLabel* sub = rotulo(cabecalho_,
                       texto_seguro(dados_.ensaio.numero_amostra) + QStringLiteral(" · ") +
                           texto_seguro(dados_.ensaio.tipo_amostra),
                       fonte(9), COR_TEXTO_SECUNDARIO);
  sub->setWordWrap(true);
  titulos->addWidget(sub);
  cab->addLayout(titulos, 1);
  if (dados_.diario)
    cab->addWidget(botao_korva(
                       cabecalho_, QStringLiteral("EXPORTAR DIÁRIO"), [this] { exportar_diario(); },
                       false, 15),
                   0, Qt::AlignVCenter);

  // Data card: one label and value per row.
  QFrame* card = criar_card(pagina_);
  card_dados_ = card;
  auto* grade_card = qobject_cast<QGridLayout*>(card->layout());
  criar_titulo_card(card, QStringLiteral("DADOS DO ENSAIO"));
  auto* corpo = new QWidget(card);
  auto* linhas = new QGridLayout(corpo);
  linhas->setContentsMargins(22, 0, 22, 20);
  linhas->setHorizontalSpacing(14);
  linhas->setVerticalSpacing(7);
  int n = 0;
  bool no_lote = false;
  for (const auto& [texto_rotulo, texto_valor] : linhas_) {
    if (texto_rotulo == controle_cp::TITULO_CONTROLE_LOTE && texto_valor.isEmpty()) {
      QLabel* t = rotulo(corpo, texto_rotulo, fonte(9, true), COR_TEXTO);
      t->setWordWrap(true);
      t->setContentsMargins(0, 10, 0, 2);
      linhas->addWidget(t, n++, 0, 1, 2);
      no_lote = true;
      continue;
    }
    // The lot's symbols (fck,est, ψ6) keep their case.
    QLabel* r = rotulo(corpo, no_lote ? texto_rotulo : texto_rotulo.toUpper(), fonte(8, true),
                       COR_TEXTO_SECUNDARIO);
    r->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QLabel* v = rotulo_quebravel(corpo, fonte(9, true), COR_TEXTO);
    v->setText(texto_valor);
    v->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    linhas->addWidget(r, n, 0);
    linhas->addWidget(v, n, 1);
    valores_.push_back(v);
    ++n;
  }
  // Room to spare goes after the values, which wrap at their own width.
  linhas->setColumnStretch(2, 1);
  linhas->setRowStretch(n, 1);
  grade_card->addWidget(corpo, 1, 0);
  grade_card->setRowStretch(1, 1);

  // Curve card.
  QFrame* curva = criar_card(pagina_);
  card_curva_ = curva;
  auto* grade_curva = qobject_cast<QGridLayout*>(curva->layout());
  criar_titulo_card(curva, QStringLiteral("CURVA DO ENSAIO"));
  grafico_ = new GraficoEnsaio(curva, TITULO_GRAFICO_HISTORICO);
  grafico_->setFixedHeight(ALTURA_CURVA_LARGA);
  grafico_->setMinimumWidth(200);
  auto* margem = new QWidget(curva);
  auto* mv = new QVBoxLayout(margem);
  mv->setContentsMargins(22, 0, 22, 22);
  mv->addWidget(grafico_);
  mv->addStretch(1);
  grade_curva->addWidget(margem, 1, 0);
  grade_curva->setRowStretch(1, 1);
  desenhar_curva_no_canvas(grafico_, dados_.tempos, dados_.resistencias, TITULO_GRAFICO_HISTORICO);

  arranjar(false);
  definir_quebra(QUEBRA_LARGA);
}

void DetalhesEnsaio::abrir() {
  QWidget* referencia = parentWidget() ? parentWidget() : this;
  aplicar_geometria_segura(this, referencia, 1120, 700, 560, 380);
  aplicar_responsivo();
  show();
  // The size may still settle after show(). The arrangement is applied again at 120 ms and the
  // curve redrawn at 180 ms, in that order, so it is drawn at the final size. With this as
  // context, neither call runs if the window is closed earlier.
  QTimer::singleShot(120, this, [this] { aplicar_responsivo(); });
  QTimer::singleShot(180, this, [this] { grafico_->redesenhar(); });
}

QString DetalhesEnsaio::exportar_diario(const EscolherArquivoCsv& escolher) {
  if (!dados_.diario) return {};
  return exportar_entrada_diario(this, dados_.diario->id, escolher);
}

// An exact, case-sensitive search over the labels as linhas_detalhes gave them: "Resistência" is
// found, while the upper-case text seen on the card is not.
std::optional<QString> DetalhesEnsaio::valor(const QString& rotulo_linha) const {
  for (const auto& [r, v] : linhas_)
    if (r == rotulo_linha) return v;
  return std::nullopt;
}

void DetalhesEnsaio::arranjar(bool estreito) {
  // Removing a widget from the grid neither deletes nor reparents it, so the same three blocks are
  // placed again in new cells. On the first call they are not in the grid yet and the removal does
  // nothing.
  for (QWidget* w : {cabecalho_, card_dados_, card_curva_}) grade_->removeWidget(w);
  if (estreito) {
    grade_->setContentsMargins(20, 20, 20, 20);
    grade_->addWidget(cabecalho_, 0, 0, 1, 2);
    grade_->addWidget(card_dados_, 1, 0, 1, 2);
    grade_->addWidget(card_curva_, 2, 0, 1, 2);
    grade_->setColumnStretch(0, 1);
    grade_->setColumnStretch(1, 1);
    grade_->setRowStretch(1, 0);
    grade_->setRowStretch(2, 0);
    // Row 3 is empty in both arrangements and takes the spare height, which keeps the cards at the
    // top of the page.
    grade_->setRowStretch(3, 1);
    grafico_->setFixedHeight(ALTURA_CURVA_ESTREITA);
  } else {
    grade_->setContentsMargins(24, 20, 24, 24);
    grade_->addWidget(cabecalho_, 0, 0, 1, 2);
    grade_->addWidget(card_dados_, 1, 0, Qt::AlignTop);
    grade_->addWidget(card_curva_, 1, 1, Qt::AlignTop);
    grade_->setColumnStretch(0, 1);
    // The curve's column gets twice the stretch of the data column, about two thirds of the width
    // where minimum sizes allow.
    grade_->setColumnStretch(1, 2);
    grade_->setRowStretch(1, 0);
    grade_->setRowStretch(2, 0);
    grade_->setRowStretch(3, 1);
    grafico_->setFixedHeight(ALTURA_CURVA_LARGA);
  }
  estreito_ = estreito;
  estreito_atual_ = estreito;
}

void DetalhesEnsaio::definir_quebra(int px) {
  quebra_ = px;
  for (QLabel* v : valores_) v->setMaximumWidth(px);
}

void DetalhesEnsaio::aplicar_responsivo() {
  const int w = width();
  const bool estreito = w < LARGURA_ESTREITA_DETALHES;
  // The cards are moved only when the width crosses LARGURA_ESTREITA_DETALHES, so ordinary
  // resizing does not rebuild the grid.
  if (!estreito_atual_ || *estreito_atual_ != estreito) {
    arranjar(estreito);
    definir_quebra(estreito ? std::max(180, w - 250) : QUEBRA_LARGA);
    // Once the new arrangement is laid out: the scroll range follows it and the curve is drawn
    // at its new size.
    QTimer::singleShot(0, this, [this] {
      pagina_->adjustSize();
      grafico_->redesenhar();
    });
  } else {
    // Inside the narrow arrangement the wrap width follows the window: 700 px gives 450, 800 px
    // gives 550 held at 520, and 400 px gives 150 raised to 180.
    definir_quebra(estreito ? std::max(180, std::min(520, w - 250)) : QUEBRA_LARGA);
  }
  // One scroll step is a tenth of the visible height, at least 20 px: a 600 px viewport moves 60
  // px. rolar multiplies by this step.
  area_->verticalScrollBar()->setSingleStep(std::max(20, area_->viewport()->height() / 10));
}

void DetalhesEnsaio::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  aplicar_responsivo();
}

// The wheel scrolls the page wherever the pointer is in the window.
void DetalhesEnsaio::wheelEvent(QWheelEvent* e) {
  rolar(e->angleDelta().y());
  e->accept();
}

bool DetalhesEnsaio::eventFilter(QObject* alvo, QEvent* evento) {
  if (alvo == area_->viewport() && evento->type() == QEvent::Wheel) {
    rolar(static_cast<QWheelEvent*>(evento)->angleDelta().y());
    // Consuming the event stops the scroll area from scrolling a second time for the same wheel
    // turn.
    return true;
  }
  return QWidget::eventFilter(alvo, evento);
}

void DetalhesEnsaio::rolar(int delta) {
  // A purely horizontal wheel movement arrives with a vertical delta of zero. For the rest,
  // setValue holds the result within the bar's range, so no limit check is needed.
  if (delta == 0) return;
  QScrollBar* barra = area_->verticalScrollBar();
  barra->setValue(barra->value() + unidades_rolagem(delta) * barra->singleStep());
}

}  // namespace korva
