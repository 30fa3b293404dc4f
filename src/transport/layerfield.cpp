// Cell-by-layer views of constituent fields and of their remainders: a whole 2-D array of the
// state, or one class or thread slab of a 3-D one, indexed (L, K) with the array's own lower
// bounds.
#include "transport/transport.hpp"

namespace kova {

template <class T>
FieldView<T>::FieldView(FArray<T, 2>& a)
    : base_(a.data()),
      ld_(a.stride(2)),
      llb_(static_cast<i32>(a.lbound(1))),
      lub_(static_cast<i32>(a.ubound(1))),
      klb_(static_cast<i32>(a.lbound(2))),
      kub_(static_cast<i32>(a.ubound(2))),
      name_(a.name()) {
  off_ = -(static_cast<std::int64_t>(llb_) + static_cast<std::int64_t>(klb_) * ld_);
}

template <class T>
FieldView<T>::FieldView(FArray<T, 3>& a, i32 slab)
    : ld_(a.stride(2)),
      llb_(static_cast<i32>(a.lbound(1))),
      lub_(static_cast<i32>(a.ubound(1))),
      klb_(static_cast<i32>(a.lbound(2))),
      kub_(static_cast<i32>(a.ubound(2))),
      name_(a.name()) {
  base_ = a.ptr(a.lbound(1), a.lbound(2), slab);  // checks the slab under KOVA_BOUNDS_CHECK
  off_ = -(static_cast<std::int64_t>(llb_) + static_cast<std::int64_t>(klb_) * ld_);
}

template <class T>
void FieldView<T>::fault(i32 l, i32 k) const {
  const std::int64_t idx[2] = {l, k}, lb[2] = {llb_, klb_}, ub[2] = {lub_, kub_};
  detail::farray_index_fault(name_, 2, idx, lb, ub);
}

template class FieldView<f32>;
template class FieldView<f64>;

}  // namespace kova
