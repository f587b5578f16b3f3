// The cylinder section of the new-test form: measured dimensions, end preparation, machine class
// and the type of rupture.
#include "screens/fluxo_ensaio.h"
#include "screens/secoes_novo_ensaio.h"

namespace korva {

// Lays the fields on four logical columns: preparation spans three beside the machine class, and
// the rupture type spans all four. The widest end column sets how many columns share the stretch.
SecaoCp::SecaoCp(QWidget* pai)
    : SecaoFormulario(pai, QStringLiteral("CORPO DE PROVA · ABNT NBR 5739:2018"),
                      QStringLiteral("Ensaio avançado: informe as medidas reais, a preparação "
                                     "das extremidades e a classe da máquina. O cálculo aplica "
                                     "automaticamente a correção h/d quando necessária.")) {
  diametro_1_ = adicionar_campo(QStringLiteral("Diâmetro 1 (mm)"), 0, 0);
  diametro_2_ = adicionar_campo(QStringLiteral("Diâmetro 2 (mm)"), 0, 1);
  altura_ = adicionar_campo(QStringLiteral("Altura (mm)"), 0, 2);
  preparacao_ = adicionar_combo(QStringLiteral("Preparação das extremidades"),
                                corpos_prova::PREPARACOES_EXTREMIDADES, 1, 0, 3, 18);
  classe_maquina_ = adicionar_combo(QStringLiteral("Classe da máquina"),
                                    corpos_prova::CLASSES_MAQUINA, 1, 3, 1, 6);
  tipo_ruptura_ = adicionar_campo(QStringLiteral("Tipo de ruptura · opcional"), 2, 0, 4);
  // Without this call the grid widget would exist but have no place in the section's layout.
  adicionar_grade();
}

// Copies the inputs as typed, leaving conversion and validation to the user of the result. Sample
// type, mode and specimen are not held by this section, so the caller passes them in.
CamposCp SecaoCp::campos(const QString& tipo, const QString& modo, const QString& exemplar) const {
  CamposCp c;
  c.diametro_1_mm = diametro_1_->text();
  c.diametro_2_mm = diametro_2_->text();
  c.altura_mm = altura_->text();
  c.preparacao_extremidades = preparacao_->currentText();
  c.classe_maquina = classe_maquina_->currentText();
  c.tipo_ruptura = tipo_ruptura_->text();
  c.exemplar = exemplar;
  c.tipo_amostra = tipo;
  c.modo_ensaio = modo;
  return c;
}

void SecaoCp::limpar() {
  for (QLineEdit* e : {diametro_1_, diametro_2_, altura_, tipo_ruptura_}) e->clear();
  // Leaves the list with no selection, so campos returns empty text for it until a choice is made.
  formulario::limpar_combo(preparacao_);
  formulario::limpar_combo(classe_maquina_);
}

// Overwrites every input of the section from the stored record. The height shown is the measured
// one, altura_medida_mm.
void SecaoCp::preencher(const DadosCp& cp) {
  diametro_1_->setText(texto_numero_formulario(cp.diametro_1_mm));
  diametro_2_->setText(texto_numero_formulario(cp.diametro_2_mm));
  altura_->setText(texto_numero_formulario(cp.altura_medida_mm));
  tipo_ruptura_->setText(cp.tipo_ruptura);
  // Selection is by text: a stored value that is not among the options clears the list rather than
  // adding an entry.
  formulario::escolher(preparacao_, cp.preparacao_extremidades);
  formulario::escolher(classe_maquina_, cp.classe_maquina);
}

// Maps a key to its input so that a caller can reach the widget, for instance to mark it. The
// rupture type has no case here. Values outside the cases fall through to the null return.
QWidget* SecaoCp::campo(CampoCp chave) const {
  switch (chave) {
    case CampoCp::Diametro1:
      return diametro_1_;
    case CampoCp::Diametro2:
      return diametro_2_;
    case CampoCp::Altura:
      return altura_;
    case CampoCp::Preparacao:
      return preparacao_;
    case CampoCp::ClasseMaquina:
      return classe_maquina_;
  }
  return nullptr;
}

}  // namespace korva
