// The masonry-block section of the new-test form: three readings of each dimension, class,
// nominal dimensions, preparation, visual inspection and the humidity of the three blocks.
#include <QHBoxLayout>

#include "base/formato.h"
#include "base/paleta.h"
#include "screens/fluxo_ensaio.h"
#include "screens/secoes_novo_ensaio.h"
#include "widgets/blocos.h"

namespace korva {

// Sample type and specified strength belong outside this section, so they arrive as functions and
// are read at the moment of use. Both are called without an emptiness test, so each must hold a
// callable.
SecaoBloco::SecaoBloco(QWidget* pai, std::function<QString()> tipo,
                       std::function<QString()> resistencia)
    : SecaoFormulario(pai, QStringLiteral("DADOS DO BLOCO · ABNT NBR 6136:2026"),
                      QStringLiteral("Ensaio avançado: faça três leituras de comprimento, largura "
                                     "e altura e complete o preparo normativo. A área bruta é "
                                     "calculada sem descontar os vazios.")),
      tipo_(std::move(tipo)),
      resistencia_(std::move(resistencia)) {
  leituras_ =
      new GradeLeituras(this, {QStringLiteral("Comprimento (mm)"), QStringLiteral("Largura (mm)"),
                               QStringLiteral("Altura (mm)")});
  corpo_->addWidget(leituras_);
  // This signal comes from typing in the grid. Text set by code does not raise it, which is why
  // limpar, ao_mostrar and preencher refresh the summary themselves.
  connect(leituras_, &GradeLeituras::editado, this, [this] { atualizar_resumo_bloco(); });

  classe_ = adicionar_combo(QStringLiteral("Classe"), blocos::CLASSES, 0, 0);
  amostra_ = adicionar_combo(QStringLiteral("Amostra"),
                             {QStringLiteral("Prova"), QStringLiteral("Contraprova")}, 0, 1);
  // Row and column are logical positions: each logical row takes two grid rows, label above field,
  // so the nominal height in row 2 lands on grid rows 4 and 5. In the narrow arrangement the
  // fields stack in the order of these calls instead.
  nominais_[0] = adicionar_campo(QStringLiteral("Comprimento nominal (mm)"), 1, 0);
  nominais_[1] = adicionar_campo(QStringLiteral("Largura nominal (mm)"), 1, 1);
  nominais_[2] = adicionar_campo(QStringLiteral("Altura nominal (mm)"), 2, 0);
  regularizacao_ = adicionar_combo(QStringLiteral("Regularização"), blocos::REGULARIZACOES, 2, 1);
  preparo_ = adicionar_combo(QStringLiteral("Preparo"), blocos::PREPAROS, 3, 0, 1, 16);
  inspecao_ = adicionar_combo(QStringLiteral("Inspeção visual"),
                              {QStringLiteral("Conforme"), QStringLiteral("Não conforme")}, 3, 1);
  // The base class builds the grid but leaves it out of the body layout. Calling this here puts it
  // below the readings and above the humidity row.
  adicionar_grade();

  corpo_->addWidget(formulario::rotulo(this, QStringLiteral("UMIDADE DOS TRÊS BLOCOS (%)"), 8, true,
                                       COR_TEXTO_SECUNDARIO));
  auto* linha = new QHBoxLayout;
  linha->setSpacing(10);
  // The reference matters: it stores each new input in the member array that campos, limpar and
  // preencher read later.
  for (auto& u : umidades_) {
    u = formulario::entrada(this, 8);
    linha->addWidget(u, 1);
  }
  corpo_->addLayout(linha);
  resumo_ = formulario::rotulo(this, QString(), 9, true, COR_AMARELO, true);
  corpo_->addWidget(resumo_);
}

// Gathers the form as it stands, without parsing or checking numbers; only the mode comes from the
// caller. The summary uses this same snapshot, so a new input has to be added here to reach either
// use.
CamposBloco SecaoBloco::campos(const QString& modo) const {
  CamposBloco c;
  c.tipo_amostra = tipo_();
  c.modo_ensaio = modo;
  c.comprimento_mm = leituras_->textos(0);
  c.largura_mm = leituras_->textos(1);
  c.altura_mm = leituras_->textos(2);
  c.resistencia_especificada = resistencia_();
  c.classe = classe_->currentText();
  c.amostra = amostra_->currentText();
  c.regularizacao = regularizacao_->currentText();
  c.preparo = preparo_->currentText();
  c.inspecao_visual = inspecao_->currentText();
  c.comprimento_nominal_mm = nominais_[0]->text();
  c.largura_nominal_mm = nominais_[1]->text();
  c.altura_nominal_mm = nominais_[2]->text();
  for (int i = 0; i < 3; ++i) c.umidades_pct[i] = umidades_[i]->text();
  return c;
}

void SecaoBloco::limpar() {
  leituras_->limpar();
  for (QLineEdit* e : nominais_) e->clear();
  for (QLineEdit* e : umidades_) e->clear();
  // Clearing sets the index to -1, so these lists then read as empty text, not as their first
  // option.
  for (QComboBox* c : {classe_, amostra_, regularizacao_, preparo_, inspecao_})
    formulario::limpar_combo(c);
  atualizar_resumo_bloco();
}

// Offers the preset nominal dimensions for the current sample type, filling blanks only. With the
// length blank and the width already typed as 140, the length takes the preset and the 140 stays.
// A type without a preset leaves the three fields as they are.
void SecaoBloco::ao_mostrar() {
  if (const auto p = blocos::predefinicao(tipo_())) {
    const double valores[3] = {p->comprimento_mm, p->largura_mm, p->altura_mm};
    for (int i = 0; i < 3; ++i)
      if (nominais_[i]->text().trimmed().isEmpty())
        nominais_[i]->setText(formatar_ponto(valores[i], 0));
  }
  atualizar_resumo_bloco();
}

// Loads a stored block into the form, replacing whatever was there. The readings go in by grid
// row: 0 length, 1 width, 2 height, the same order campos reads back.
void SecaoBloco::preencher(const DadosBloco& b) {
  auto t = [](std::optional<double> v) { return texto_numero_formulario(v); };
  leituras_->definir(0, {t(b.comprimento_1_mm), t(b.comprimento_2_mm), t(b.comprimento_3_mm)});
  leituras_->definir(1, {t(b.largura_1_mm), t(b.largura_2_mm), t(b.largura_3_mm)});
  leituras_->definir(2, {t(b.altura_1_mm), t(b.altura_2_mm), t(b.altura_3_mm)});
  umidades_[0]->setText(t(b.umidade_1_pct));
  umidades_[1]->setText(t(b.umidade_2_pct));
  umidades_[2]->setText(t(b.umidade_3_pct));
  nominais_[0]->setText(t(b.comprimento_nominal_mm));
  nominais_[1]->setText(t(b.largura_nominal_mm));
  nominais_[2]->setText(t(b.altura_nominal_mm));
  // The stored text must match an option of the list; one that is not found leaves the list with
  // no selection.
  formulario::escolher(classe_, b.classe_uso);
  formulario::escolher(amostra_, b.amostra_tipo);
  formulario::escolher(regularizacao_, b.regularizacao);
  formulario::escolher(preparo_, b.preparo);
  formulario::escolher(inspecao_, b.inspecao_visual);
  atualizar_resumo_bloco();
}

// Recomputes the averages and the summary line from the current inputs. The advanced mode is
// passed whatever mode the form is in, since the summary has no access to the caller's choice.
void SecaoBloco::atualizar_resumo_bloco() {
  const ResumoBloco r = resumo_bloco(campos(MODO_AVANCADO));
  leituras_->media(0)->setText(r.media_comprimento);
  leituras_->media(1)->setText(r.media_largura);
  leituras_->media(2)->setText(r.media_altura);
  resumo_->setText(r.linha.texto);
  definir_cor_label(resumo_, r.linha.cor);
}

QWidget* SecaoBloco::campo(CampoBloco chave) const {
  using C = CampoBloco;
  // Depends on the nine reading keys being consecutive in the enum, three per dimension in grid
  // row order. Offset 4 gives row 4 / 3 = 1 and column 4 % 3 = 1, the second width reading.
  // Reordering the enum would silently return the wrong input.
  const int leitura = int(chave) - int(C::Comprimento1);
  if (leitura >= 0 && leitura < 9) return leituras_->campo(leitura / 3, leitura % 3);
  switch (chave) {
    case C::Classe:
      return classe_;
    case C::ComprimentoNominal:
      return nominais_[0];
    case C::LarguraNominal:
      return nominais_[1];
    case C::AlturaNominal:
      return nominais_[2];
    case C::Regularizacao:
      return regularizacao_;
    case C::Preparo:
      return preparo_;
    case C::Umidade1:
      return umidades_[0];
    case C::Umidade2:
      return umidades_[1];
    case C::Umidade3:
      return umidades_[2];
    // A key with no input in this section yields null, which marcar_erro accepts and ignores.
    default:
      return nullptr;
  }
}

}  // namespace korva
